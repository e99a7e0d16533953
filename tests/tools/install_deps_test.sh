#!/usr/bin/env bash
# tools/install-deps on machines of its own: PATH holds only stand-ins for the commands
# it checks and runs (id, sudo, apt-get, and whatever a case says is installed), each of
# which writes its arguments to a log; KELMOR_DEPS_ROOT holds the files a case says are
# there. The decisions are the real script's: what is missing, and who installs it.
#   install_deps_test.sh [SCRIPT]     (default: tools/install-deps beside this file)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
script=${1:-$here/../../tools/install-deps}
bash=$(command -v bash)
work=$(mktemp -d "${TMPDIR:-/tmp}/kelmor-install-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
passed=0

# A machine: `uid` is what id -u says; the rest are commands there ("sudo" and "apt-get"
# among them when the machine has them). Files go in with `lay_file`.
machine() {
  local uid=$1
  shift
  rm -rf "$work/bin" "$work/root" "$work/log" "$work/out" "$work/err"
  mkdir -p "$work/bin" "$work/root"
  : >"$work/log"
  printf '#!%s\n[ "$1" = -u ] && echo %s\n' "$bash" "$uid" >"$work/bin/id"
  for name in "$@"; do
    case $name in
      sudo) printf '#!%s\necho "sudo $*" >>%s\nexec "$@"\n' "$bash" "$work/log" >"$work/bin/sudo" ;;
      apt-get) printf '#!%s\necho "apt-get $*" >>%s\n' "$bash" "$work/log" >"$work/bin/apt-get" ;;
      *) printf '#!%s\nexit 0\n' "$bash" >"$work/bin/$name" ;;
    esac
  done
  chmod +x "$work/bin"/*
}

lay_file() {
  mkdir -p "$(dirname "$work/root$1")"
  : >"$work/root$1"
}

# What kelmor-arc builds with (pkg-config, libical, belcard), and the tools the exchange
# tests run: laid out where a case is about other packages.
program_libraries() {
  printf '#!%s\nexit 0\n' "$bash" >"$work/bin/pkg-config"
  chmod +x "$work/bin/pkg-config"
  lay_file /usr/include/libical/ical.h
  lay_file /usr/include/belcard/belcard.hpp
}
exchange_tools() {
  local name
  for name in calcurse khal abook radicale vdirsyncer; do printf '#!%s\nexit 0\n' "$bash" >"$work/bin/$name"; done
  chmod +x "$work/bin"/*
  lay_file /usr/lib/python3/dist-packages/icalendar/__init__.py
  lay_file /usr/lib/python3/dist-packages/recurring_ical_events.py
  lay_file /usr/lib/python3/dist-packages/dateutil/__init__.py
  lay_file /usr/lib/python3/dist-packages/vobject/__init__.py
}

# Runs the script with the sets given; leaves its status in $status.
deps() {
  PATH=$work/bin KELMOR_DEPS_ROOT=$work/root "$bash" "$script" "$@" >"$work/out" 2>"$work/err" </dev/null
  status=$?
}

check() {
  local what=$1 got=$2 want=$3
  if [ "$got" == "$want" ]; then
    passed=$((passed + 1))
  else
    failures=$((failures + 1))
    printf 'FAILED %s\n--- got:\n%s\n--- wanted:\n%s\n--- stdout:\n%s\n--- stderr:\n%s\n' \
      "$what" "$got" "$want" "$(cat "$work/out")" "$(cat "$work/err")"
  fi
}

says() {  # whether the script's output (both streams) has this text
  grep -qF -- "$1" "$work/out" "$work/err" && echo yes || echo no
}

# Nothing missing: nothing is run and nothing is said.
machine 0 cmake g++ make apt-get
program_libraries
deps run
check "nothing missing: status" "$status" 0
check "nothing missing: apt-get untouched" "$(cat "$work/log")" ""
check "nothing missing: silent" "$(cat "$work/out" "$work/err")" ""

# Root: apt-get itself, the missing packages only, after saying what and why.
machine 0 g++ apt-get
program_libraries
deps run
check "root: status" "$status" 0
check "root: apt-get calls" "$(cat "$work/log")" "apt-get update -qq
apt-get install -y -qq cmake make"
check "root: says what and why" "$(says "  cmake: builds KELMOR")$(says "  make: runs the Makefile")" yesyes
check "root: does not name what is there" "$(says "g++")" no

# A user with sudo: the same commands, through sudo.
machine 1000 cmake g++ make groff sudo apt-get
program_libraries
exchange_tools
deps test
check "sudo: status" "$status" 0
check "sudo: calls" "$(cat "$work/log")" "sudo apt-get update -qq
apt-get update -qq
sudo apt-get install -y -qq libgtest-dev tmux cups printer-driver-cups-pdf poppler-utils
apt-get install -y -qq libgtest-dev tmux cups printer-driver-cups-pdf poppler-utils"
check "sudo: says so" "$(says "through sudo")" yes

# A user without sudo: nothing runs; the one command to run is printed, and it stops.
machine 1000 cmake apt-get
program_libraries
deps run
check "no sudo: status" "$status" 1
check "no sudo: apt-get untouched" "$(cat "$work/log")" ""
check "no sudo: the command to run" "$(says "apt-get update && apt-get install -y g++ make")" yes

# Files count as present, globs and alternatives too; a package wanted by two sets is
# asked for once.
machine 0 cmake g++ make tmux pdftotext groff clang++ apt-get
lay_file /usr/local/include/gtest/gtest.h
lay_file /usr/sbin/cupsd
lay_file /usr/lib/llvm-17/lib/clang/17/lib/linux/libclang_rt.fuzzer-x86_64.a
lay_file /usr/include/zlib.h
program_libraries
exchange_tools
deps test ci
check "files: status" "$status" 0
check "files: calls" "$(cat "$work/log")" "apt-get update -qq
apt-get install -y -qq printer-driver-cups-pdf libbenchmark-dev"

# A failing apt-get fails the script, so make stops there.
machine 0 apt-get
printf '#!%s\nexit 100\n' "$bash" >"$work/bin/apt-get"
deps run
check "apt-get fails: status" "$status" 100

# No apt-get: the missing packages are named and it stops.
machine 0 g++ make
program_libraries
deps run
check "no apt-get: status" "$status" 1
check "no apt-get: names cmake" "$(says "  cmake: builds KELMOR")$(says "no apt-get")" yesyes

# An unknown set is a usage error.
machine 0 cmake g++ make apt-get
deps run tset
check "unknown set: status" "$status" 2
check "unknown set: apt-get untouched" "$(cat "$work/log")" ""

echo "install-deps: $passed passed, $failures failed"
[ "$failures" -eq 0 ]
