#!/usr/bin/env bash
# `make programs` (what `make run` does before it starts KELMOR) in a clean copy of the
# source with GoogleTest hidden from CMake and the given compiler: it must build kelmor
# and kelmor-arc and nothing else, and the kelmor it builds must start (in tmux, when
# tmux is there).
#   programs_without_gtest_test.sh SOURCE_DIR BUILD_DIR CXX
set -uo pipefail
source_dir=$1
build_dir=$2
export CXX=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/kelmor-no-gtest.XXXXXX")
socket=kelmor-no-gtest-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
# shellcheck source=build_test_support.sh
source "$(dirname "$0")/build_test_support.sh"

# The copy leaves out build folders and data, this test's own build folder among them.
clean_copy "$source_dir" "$build_dir" "$work/copy"

# A make of its own, not a part of whatever make runs this test.
unset MAKEFLAGS MFLAGS MAKELEVEL
make -C "$work/copy" programs BUILD=build CMAKE_FLAGS=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  >"$work/make.log" 2>&1
status=$?
check "make programs: status" "$status" 0
[ "$status" -eq 0 ] || tail -n 40 "$work/make.log"
check "configure says the tests are left out" \
  "$(grep -c 'GoogleTest not found: the tests are left out' "$work/make.log")" 1

built=$work/copy/build
check "kelmor and kelmor-arc built" "$([ -x "$built/kelmor" ] && [ -x "$built/kelmor-arc" ] && echo yes)" yes
check "no test program built" "$(find "$built" -name '*_test' -type f | head -n 3)" ""
check "no test registered" "$(cd "$built" && ctest -N | grep -o 'Total Tests: [0-9]*')" "Total Tests: 0"
check "kelmor --version" "$("$built/kelmor" --version | sed 's/[0-9][0-9]*\.[0-9][0-9]*\.[0-9][0-9]*$/N.N.N/')" \
  "kelmor N.N.N"

if command -v tmux >/dev/null 2>&1; then
  mkdir "$work/data"
  tmux -L "$socket" -f /dev/null start-server \; set -g status off \; set -s escape-time 0 \; \
    new-session -d -x 80 -y 25 -c "$work/data" "$built/kelmor; sleep 600"
  wait_for() {
    for _ in $(seq 100); do
      tmux -L "$socket" capture-pane -p 2>/dev/null | grep -qF -- "$1" && return 0
      sleep 0.1
    done
    tmux -L "$socket" capture-pane -p
    return 1
  }
  check "the first start opens the setup form" "$(wait_for "* Setup menu *" && echo yes)" yes
  tmux -L "$socket" send-keys Escape
  check "then the title screen" "$(wait_for "...Touch a key..." && echo yes)" yes
else
  echo "tmux is not installed: kelmor was not started"
fi

echo "programs without GoogleTest: $passed passed, $failures failed"
[ "$failures" -eq 0 ]
