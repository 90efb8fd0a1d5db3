# The nightly run's fixture, written into the current directory: SFUSERS.DAT,
# KELVOR.DAT (log in logs\KELVOR.LOG) and the expected file and log after
# "kelvor 20 10 30" on 31 March 1993 at 22:15:42. Sourced, not run.

today=$(pack 1993 3 31)
now=$((22 * 2048 + 15 * 32 + 21))
{
  record "ALICE ANDERS" 20 "$(pack 1993 2 1)" 1 a   # 58 days: lowered
  record "BOB BAKER" 20 "$(pack 1993 3 1)" 2 b      # 30 days: lowered
  record "CAROL CLARK" 20 "$(pack 1993 3 2)" 3 c    # 29 days: kept
  record "DAVE DIXON" 100 "$(pack 1990 1 1)" 4 d    # another level
  record "EVE EVANS" 20 0 5 e                       # no date: 0 days
  record "FRANK FOX" 20 "$(pack 2100 1 1)" 6 f      # far ahead, wraps: lowered
} > SFUSERS.DAT
printf 'TAIL' >> SFUSERS.DAT
{
  record "ALICE ANDERS" 10 "$today" "$now" a
  record "BOB BAKER" 10 "$today" "$now" b
  record "CAROL CLARK" 20 "$(pack 1993 3 2)" 3 c
  record "DAVE DIXON" 100 "$(pack 1990 1 1)" 4 d
  record "EVE EVANS" 20 0 5 e
  record "FRANK FOX" 10 "$today" "$now" f
} > expected.dat
printf 'TAIL' >> expected.dat

# Settings: restamp on, logging on, the log in a directory named in another
# letter case with DOS separators.
mkdir logs
{ printf '\x01\x00\x01\x00\x01\x00%s' 'LOGS\KELVOR.LOG'; head -c 35 /dev/zero; } > KELVOR.DAT

rule=$(printf '%*s' 79 '' | tr ' ' '-')
line() { printf '\xfe #%s %-35s Security Lowered To 10 From 20\r\n' "$1" "$2"; }
added=$'\xfe Added 03-31-93 To The Subscription Date Field\r\n'
{
  printf '\r\n03-31-93 Maint Ran\r\n%s\r\n' "$rule"
  line 1 "ALICE ANDERS"; printf '%s' "$added"
  line 2 "BOB BAKER"; printf '%s' "$added"
  line 6 "FRANK FOX"; printf '%s' "$added"
  printf -- '--- 3 User(s) Changed\r\n%s' "$rule"
} > expected.log
