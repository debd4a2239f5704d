#!/usr/bin/env bash
# The Debian package of a build, unpacked into a scratch root: the installed
# binary runs and finds its data folder, the manual page renders without a
# warning, the bash completion completes, and lintian finds no error.
# Usage: package_test.sh BUILD_DIR [lint]
set -uo pipefail
build=$1
lint=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=$((failed + 1)); }

(cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/zvkermit_*.deb)
dpkg-deb -x "$deb" "$work/root" || exit 1
root=$work/root
bin=$root/usr/bin/zvkermit

outside=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./usr/' | grep -v '^\./$')
[ -z "$outside" ] || fail "files outside /usr: $outside"

version=$("$bin" --version) || fail "--version exits with $?"
[[ $version == "ZV-Kermit "* ]] || fail "--version says: $version"
number=${version#ZV-Kermit }
number=${number%% *}
[ "$(dpkg-deb -f "$deb" Version)" = "$number" ] || fail "package version $(dpkg-deb -f "$deb" Version), program $number"

# In a folder without a key table the installed one is read; without that
# one too, the program asks for it (and an empty answer ends the run).
mkdir "$work/here"
run() { (cd "$work/here" && printf "$1" | "$bin" --port1 "$work/no-such-line" 2>&1); }
out=$(run 'QUIT\n')
[[ $out != *"not found on drive"* ]] || fail "the installed key table was not found: $out"
[[ $out == *"G O O D - B Y E"* ]] || fail "no farewell: $out"
rm "$root/usr/share/zvkermit/KEYTABLE.DAT"
out=$(run '\n')
[[ $out == *"*** File KEYTABLE.DAT not found on drive."* ]] || fail "the data folder read is not the installed one: $out"

page=$root/usr/share/man/man1/zvkermit.1.gz
rendered=$(zcat "$page" | groff -ww -man -Tutf8 -P-cbou 2>"$work/groff.err") || fail "groff exits with $?"
[ ! -s "$work/groff.err" ] || fail "groff warns: $(cat "$work/groff.err")"
for section in SYNOPSIS OPTIONS PORTS COMMANDS KEYS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES; do
  [[ $rendered == *"$section"* ]] || fail "the manual page has no $section"
done
zcat "$page" | grep -q "^\.TH ZVKERMIT 1 .*\"ZV-Kermit $number\"" || fail "the manual page names another version"

completion=$root/usr/share/bash-completion/completions/zvkermit
if [ -r /usr/share/bash-completion/bash_completion ]; then
  complete_line() {
    bash -c 'source /usr/share/bash-completion/bash_completion; source "$1"; shift
      COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}; read -ra COMP_WORDS <<<"$COMP_LINE"
      [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _zvkermit; printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' \
      _ "$completion" "$@"
  }
  while IFS='|' read -r line want; do
    got=$(complete_line $line)
    [ "$got" = "$want" ] || fail "completing '$line': got '$got', want '$want'"
  done <<'CASES'
zvkermit --p|--port1 --port2 
zvkermit --v|--version 
zvkermit --u|--utf8 
zvkermit --port1 tc|tcp: 
zvkermit --port1 /dev/ttyS0@1152|/dev/ttyS0@115200 
zvkermit --port1 /dev/null REC|RECEIVE 
zvkermit rem|REMOTE 
CASES
else
  echo "bash-completion is not installed: the completion is not tried"
fi

if [ "$lint" = lint ]; then
  if command -v lintian >/dev/null; then
    lintian "$deb" >"$work/lintian.log" 2>&1
    grep '^E:' "$work/lintian.log" && fail "lintian reports errors"
    grep '^W:' "$work/lintian.log"
  else
    fail "lintian is not installed"
  fi
fi

if [ "$failed" -gt 0 ]; then
  echo "$failed failed"
  exit 1
fi
echo "package: every check passed"
