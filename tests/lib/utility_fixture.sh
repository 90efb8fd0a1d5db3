# The utility's fixture, written into the current directory: SFUSERS.DAT and
# the expected file after UTILITY restamps level 20 on 31 March 1993 at
# 22:15:42. Sourced after records.sh, not run.

today=$(pack 1993 3 31)
now=$((22 * 2048 + 15 * 32 + 21))
{
  record "ALICE ANDERS" 20 "$(pack 1993 2 1)" 1 a
  record "BOB BAKER" 10 "$(pack 1993 3 1)" 2 b
  record "CAROL CLARK" 20 0 3 c
  record "DAVE DIXON" 255 "$(pack 1990 1 1)" 4 d
  record "EVE EVANS" 20 "$(pack 2100 1 1)" 5 e
} > SFUSERS.DAT
{
  record "ALICE ANDERS" 20 "$today" "$now" a
  record "BOB BAKER" 10 "$(pack 1993 3 1)" 2 b
  record "CAROL CLARK" 20 "$today" "$now" c
  record "DAVE DIXON" 255 "$(pack 1990 1 1)" 4 d
  record "EVE EVANS" 20 "$today" "$now" e
} > expected.dat
cp SFUSERS.DAT original.dat
