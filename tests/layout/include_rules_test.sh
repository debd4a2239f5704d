#!/usr/bin/env bash
# tools/check_includes on a small tree with one include of each kind it must
# refuse, and one it must let through.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/kermit" "$tree/machine" "$tree/terminal"
cat >"$tree/kermit/faults.cpp" <<'CPP'
#include "../elsewhere.h"
#include <termios.h>
#include "platform/posix/clock.h"
#include "terminal/terminal.h"
#include "localcmd/listing.h"
#include <vector>
#include "machine/machine.h"
CPP
printf '#include "settings/settings.h"\n#include "settings/set_command.h"\n' >"$tree/machine/record.h"
printf '#include "kermit/protocol_run.h"\n#include <curses.h>\n' >"$tree/terminal/fine_and_not.h"

status=0
out=$("$check" "$tree") || status=$?
fail() { echo "FAIL: $*"; echo "$out"; exit 1; }
[ "$status" = 1 ] || fail "exit status $status, not 1"
for want in "kermit/faults.cpp:1: a relative include" "kermit/faults.cpp:2: <termios.h> above the platform" \
            "kermit/faults.cpp:3: platform/posix/clock.h is an implementation" \
            "kermit/faults.cpp:4: kermit includes terminal/terminal.h of terminal, a layer above it" \
            "kermit/faults.cpp:5: kermit includes localcmd/listing.h of localcmd, a layer beside it" \
            "machine/record.h:2: machine includes settings/set_command.h of settings, a layer above it" \
            "terminal/fine_and_not.h:2: <curses.h> above the platform" "7 include(s) break the layering"; do
  grep -qF "$want" <<<"$out" || fail "missing: $want"
done
# What the layering allows is not reported.
for allowed in "faults.cpp:6" "faults.cpp:7" "record.h:1" "fine_and_not.h:1"; do
  if grep -qF "$allowed:" <<<"$out"; then fail "reported an allowed include: $allowed"; fi
done
echo "every kind of fault found, nothing else"
