#!/usr/bin/env bash
# kelmor(1) and kelmor-arc(1): groff formats them with every warning on and says
# nothing, man -l shows them without a warning, each names what it must, and the
# install puts both under share/man/man1 of the prefix.
#   man_pages_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1
build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/kelmor-man.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

for page in kelmor.1 kelmor-arc.1; do
  file=$src/man/$page
  [ -f "$file" ] || { fail "$page is missing"; continue; }
  if ! warnings=$(groff -man -ww -z "$file" 2>&1) || [ -n "$warnings" ]; then
    fail "groff on $page: $warnings"
  fi
  if command -v man >/dev/null; then
    text=$(MANWIDTH=80 MAN_KEEP_FORMATTING= man -l "$file" 2>"$work/err" | col -b)
    [ -s "$work/err" ] && fail "man -l $page: $(cat "$work/err")"
  else
    text=$(groff -man -Tutf8 "$file" 2>/dev/null | col -b)
  fi
  # One line, single blanks: what a sentence names may be broken over lines.
  printf '%s\n' "$text" | tr -s ' \n' '  ' >"$work/$page.txt"
done

# What each page must name.
want() {  # page, text
  grep -qF -- "$2" "$work/$1.txt" || fail "$1 does not name: $2"
}
for t in CSETUP.IDB CADDRESS.ADB 0600 "EXIT STATUS" TERM TZ escape-time "BACKING UP, RESTORING AND COMPACTING" \
         "kelmor-arc salvage" 44 23; do
  want kelmor.1 "$t"
done
for c in list extract add delete check history restore salvage compact --hint --start --frequency --weekday --end \
         --intervals --offset --replace --new --keep-history "EXIT STATUS" FILE.BAK; do
  want kelmor-arc.1 "$c"
done

# The install.
if cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1; then
  for page in kelmor.1 kelmor-arc.1; do
    cmp -s "$src/man/$page" "$work/prefix/share/man/man1/$page" || fail "the install did not put $page in share/man/man1"
  done
else
  fail "cmake --install: $(cat "$work/install.log")"
fi

[ "$failures" -eq 0 ] && echo "man pages: all checks passed"
exit $((failures > 0))
