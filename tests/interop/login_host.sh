#!/bin/bash
# A host for the login script test, run on the program's cmd: line: it asks
# for a user and a password (answers end with a carriage return, as a
# terminal sends them), checks both, then sends one file with gkermit.
# Usage: login_host.sh FOLDER FILE
cd "$1" || exit 2
# The line starts as a login terminal (cooked, echoing); this host takes its
# answers raw and unechoed, as a password prompt does.
stty raw -echo
# One answer, up to its carriage return, a byte at a time.
answer() {
  local c text=""
  while c=$(dd bs=1 count=1 2>/dev/null) && [ -n "$c" ] && [ "$c" != $'\r' ]; do text+=$c; done
  [ "$c" = $'\r' ] || exit 3
  REPLY=$text
}
printf 'Welcome to the test host\r\nlogin: '
answer
if [ "$REPLY" != guest ]; then
  printf '\r\nLogin incorrect\r\n'
  exit 4
fi
printf '\r\nPassword: '
answer
if [ "$REPLY" != secret ]; then
  printf '\r\nLogin incorrect\r\n'
  exit 4
fi
printf '\r\nStarting the transfer.'
exec /usr/bin/gkermit -q -i -s "$2"
