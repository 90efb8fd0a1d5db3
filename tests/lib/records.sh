# Builds user records for the end-to-end tests; sourced, not run.

# record NAME LEVEL DATE-WORD TIME-WORD FILL: one 315-byte user record.
record() {
  local name=$1 level=$2 date=$3 time=$4 fill=$5
  local len=${#name}
  printf "\\x$(printf %02x "$len")%s" "$name"
  head -c $((113 - len)) /dev/zero | tr '\0' "$fill"
  printf "\\x$(printf %02x $((level & 255)))\\x$(printf %02x $(((level >> 8) & 255)))"
  head -c 36 /dev/zero | tr '\0' "$fill"
  printf "\\x$(printf %02x $((time & 255)))\\x$(printf %02x $((time >> 8)))"
  printf "\\x$(printf %02x $((date & 255)))\\x$(printf %02x $((date >> 8)))"
  head -c 159 /dev/zero | tr '\0' "$fill"
}
pack() { echo $(((($1 - 1980) & 127) * 512 + $2 * 32 + $3)); }

