#!/usr/bin/env bash
# kelmor-arc built where libical and belcard are not found (pkg-config hidden from
# CMake), in a clean copy of the source: it must build, keep its archive commands, and
# answer export, import, agenda and sync with a clear message and status 1; --help says
# so too.
#   arc_without_exchange_test.sh SOURCE_DIR BUILD_DIR CXX
set -uo pipefail
export LC_ALL=C
source_dir=$1
build_dir=$2
export CXX=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/kelmor-no-exchange.XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck source=build_test_support.sh
source "$(dirname "$0")/build_test_support.sh"

# The copy leaves out build folders and data, this test's own build folder among them.
clean_copy "$source_dir" "$build_dir" "$work/copy"

unset MAKEFLAGS MFLAGS MAKELEVEL
cmake -S "$work/copy" -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELMOR_WERROR=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$work/configure.log" 2>&1
check "configure: status" "$?" 0
check "configure says the exchange library is left out" \
  "$(grep -c 'libical or belcard not found' "$work/configure.log")" 1
cmake --build "$work/build" -j "$(nproc)" --target kelmor-arc >"$work/build.log" 2>&1
status=$?
check "kelmor-arc builds" "$status" 0
[ "$status" -eq 0 ] || tail -n 40 "$work/build.log"
arc=$work/build/kelmor-arc

cp "$source_dir/tests/shell/testdata/session/CEVENT01.CDB" "$work/"
cd "$work" || exit 1
for command in "export CEVENT01.CDB" "import CEVENT01.CDB in.ics" "agenda CEVENT01.CDB" \
               "sync CEVENT01.CDB --vdir vdir"; do
  name=${command%% *}
  err=$("$arc" $command 2>&1 >/dev/null)
  check "$name: status" "$?" 1
  check "$name: message" "$err" "kelmor-arc: $name needs libical and belcard, and this kelmor-arc was built without them"
done
check "nothing was made" "$(ls "$work" | tr '\n' ' ')" "CEVENT01.CDB build build.log configure.log copy "
check "--help says so" "$("$arc" --help | grep -c 'This kelmor-arc was built without libical and belcard')" 1
check "the archive commands still work" "$("$arc" list CEVENT01.CDB | grep -c 'state=live')" 5
check "a wrong command line is still a usage error" "$("$arc" export 2>&1 | head -n 1)" \
  "kelmor-arc: wrong number of arguments for export"

echo "kelmor-arc without the exchange library: $passed passed, $failures failed"
[ "$failures" -eq 0 ]
