# Sourced by the end-to-end scripts.

# fail MESSAGE: reports one failed check; the script goes on and ends with
# status 1 if $failures is not 0.
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# now_ns: the wall clock in nanoseconds. secs NS: NS as seconds.
now_ns() { date +%s%N; }
secs() { awk -v n="$1" 'BEGIN { printf "%.4f", n / 1e9 }'; }

# require_tools TOOL...: ends the script as skipped when a tool is missing.
require_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "skipped: $tool is not installed"
      exit 0
    fi
  done
}

# use_utf8_locale: exports LC_ALL as a UTF-8 locale the machine has (the
# glyphs are UTF-8 only where the locale says so), or ends as skipped.
use_utf8_locale() {
  local l
  for l in C.UTF-8 C.utf8 en_US.UTF-8 en_US.utf8; do
    if locale -a 2>/dev/null | grep -qix "$l"; then
      export LC_ALL=$l
      return 0
    fi
  done
  echo "skipped: no UTF-8 locale"
  exit 0
}

# tmux_scratch NAME: a scratch folder $work and a tmux server of this
# script's own ($socket, so that scripts can run side by side), both gone at
# exit.
tmux_scratch() {
  work=$(mktemp -d)
  socket="kelvor-$1-$$"
  trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
}
