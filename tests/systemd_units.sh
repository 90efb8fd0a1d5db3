#!/usr/bin/env bash
# The systemd service and timer examples load as systemd loads them:
# systemd-analyze verify on a scratch root that holds them where the sysop
# copies them, the program where ExecStart= finds it and its manual page
# where Documentation= points. verify only warns about an unknown or
# misspelt key and still ends with status 0, so any word from it fails.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/harness.sh"
kelvor=$1
examples=$here/../doc/examples
require_tools systemd-analyze man gzip

# The targets the units hang on (timers.target, sysinit.target ...).
host_units=
for d in /usr/lib/systemd/system /lib/systemd/system; do
  [ -f "$d/timers.target" ] && { host_units=$d; break; }
done
[ -n "$host_units" ] || skip "no systemd unit folder"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/etc/systemd/system" "$root/usr/bin" "$root/usr/share/man/man1" \
  "$root/usr/lib/systemd"
cp -r "$host_units" "$root/usr/lib/systemd/system"
cp "$examples/kelvor.service" "$examples/kelvor.timer" "$root/etc/systemd/system/"
cp "$kelvor" "$root/usr/bin/kelvor"
gzip -9n <"$here/../doc/kelvor.1" >"$root/usr/share/man/man1/kelvor.1.gz"

out=$(cd "$root" && MANPATH=$root/usr/share/man \
  systemd-analyze verify --root="$root" kelvor.service kelvor.timer 2>&1)
rc=$?
[ $rc -eq 0 ] && [ -z "$out" ] || fail "systemd-analyze verify ended with status $rc: $out"

# What the examples are for: one nightly run in the BBS's folder, and a
# night missed while the machine was off run when it is back.
service=$examples/kelvor.service timer=$examples/kelvor.timer
grep -qx 'Type=oneshot' "$service" || fail "the service is not a oneshot"
grep -q '^WorkingDirectory=/' "$service" || fail "the service names no WorkingDirectory="
grep -Eqx 'ExecStart=/usr/bin/kelvor [0-9]+ [0-9]+ [0-9]+' "$service" ||
  fail "the service does not start a nightly run"
grep -qx 'StandardError=journal' "$service" ||
  fail "the service's stderr does not go to the journal (it would go to kelvor.last)"
grep -qx 'Persistent=true' "$timer" || fail "the timer is not Persistent=true"

# The keys that keep a night sound: run as the BBS's owner, not as root
# (its new files would be root's, the BBS could no longer write them), and
# kelvor.last in the BBS's folder replaced each night, not appended to.
user=$(sed -n 's/^User=//p' "$service")
case $user in
  "") fail "the service names no User= (the night would run as root)" ;;
  root | 0) fail "the service runs as root" ;;
esac
folder=$(sed -n 's/^WorkingDirectory=//p' "$service")
grep -qxF "StandardOutput=truncate:$folder/kelvor.last" "$service" ||
  fail "StandardOutput= does not replace $folder/kelvor.last: $(grep '^StandardOutput=' "$service")"

# Every line a sysop must change is marked: the owner, the numbers and each
# line that names the folder. A marker's comment may go on over more lines
# (left out here); the key follows them.
prev=
while IFS= read -r line; do
  case $line in
    User=* | ExecStart=* | *"$folder"*)
      case $prev in
        "# Edit:"*) ;;
        *) fail "'$line' is not marked as a line to edit" ;;
      esac
      ;;
  esac
  prev=$line
done < <(sed -n '/^\[Service\]/,$p' "$service" | grep -v '^# [^E]')

[ "$failures" -eq 0 ] || exit 1
echo "systemd units: ok"
