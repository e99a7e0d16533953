#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, under AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build folder of their own, and runs each for a bounded
# time on a copy of its seed corpus (the repository is not changed). Exits non-zero when
# a target crashes, breaks one of its checks, leaks or times out; the input that did it
# is printed and kept in BUILD/artifacts/.
# Installs nothing: without clang or libFuzzer's runtime (libclang-rt-14-dev) it says so
# and exits 0.
#
#   tools/run_fuzzers.sh                 build, then run every target
#   tools/run_fuzzers.sh --make-corpus   build, then write the seed corpus into fuzz/corpus
#
# Environment: FUZZ_SECONDS (per target, default 60), FUZZ_BUILD (default build-fuzz),
# FUZZ_JOBS (build jobs, default 4), FUZZ_TARGETS (default: every fuzz/*_fuzz.cpp, by
# short name, e.g. "decoder archive").
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD:-build-fuzz}
jobs=${FUZZ_JOBS:-4}
case "$build" in /*) ;; *) build=$root/$build ;; esac

skip() {
  echo "run_fuzzers: skipped: $*"
  exit 0
}

command -v clang >/dev/null 2>&1 && command -v clang++ >/dev/null 2>&1 ||
  skip "clang and clang++ are not installed (Debian: clang libclang-rt-14-dev)"
command -v cmake >/dev/null 2>&1 || skip "cmake is not installed"

probe=$(mktemp -d "${TMPDIR:-/tmp}/kelmor-fuzz-probe.XXXXXX")
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
  >"$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1; then
  rm -rf "$probe"
  skip "clang++ cannot link -fsanitize=fuzzer: libFuzzer's runtime is missing (Debian: libclang-rt-14-dev)"
fi
rm -rf "$probe"

echo "run_fuzzers: building in $build"
if ! CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DKELMOR_FUZZ=ON -DCMAKE_CXX_FLAGS=-O1 >"$build.configure.log" 2>&1; then
  cat "$build.configure.log"
  echo "run_fuzzers: cmake failed"
  exit 1
fi
rm -f "$build.configure.log"
if ! cmake --build "$build" -j "$jobs" --target kelmor_fuzzers kelmor_fuzz_corpus; then
  echo "run_fuzzers: build failed"
  exit 1
fi

if [ "${1:-}" = "--make-corpus" ]; then
  exec "$build/kelmor_fuzz_corpus" "$root/fuzz/corpus"
fi

if [ -n "${FUZZ_TARGETS:-}" ]; then
  targets=($FUZZ_TARGETS)
else
  targets=()
  for src in "$root"/fuzz/*_fuzz.cpp; do
    name=$(basename "$src" .cpp)
    targets+=("${name%_fuzz}")
  done
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kelmor-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"
passed=0
failed=0
for t in "${targets[@]}"; do
  exe=$build/${t}_fuzz
  dir=$work/$t
  mkdir -p "$dir/corpus" "$dir/artifacts"
  if [ -d "$root/fuzz/corpus/$t" ]; then cp -p "$root/fuzz/corpus/$t"/. "$dir/corpus/" -r; fi
  echo "run_fuzzers: $t: ${seconds}s from $(ls "$dir/corpus" | wc -l) seeds"
  # Leaks count as failures. The archive target keeps its files in memory.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:symbolize=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$exe" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/" "$dir/corpus" >"$dir/log" 2>&1
  rc=$?
  if [ $rc -eq 0 ]; then
    passed=$((passed + 1))
    summary=$(grep -E '^Done [0-9]+ runs' "$dir/log" | tail -1)
    rate=$(grep -oE 'average_exec_per_sec: *[0-9]+' "$dir/log" | tail -1 | grep -oE '[0-9]+$')
    cov=$(grep -E '^#[0-9]+.*(DONE|INITED).*cov:' "$dir/log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[^ ]+')
    echo "run_fuzzers: $t: passed: ${summary:-done} (${rate:-?} exec/s, ${cov:-no coverage figures})"
  else
    failed=$((failed + 1))
    echo "run_fuzzers: $t: FAILED (exit status $rc); the end of its log:"
    tail -n 60 "$dir/log"
    for a in "$dir/artifacts"/*; do
      [ -f "$a" ] || continue
      keep=$build/artifacts/${t}-$(basename "$a")
      cp "$a" "$keep"
      echo "run_fuzzers: $t: input kept as $keep ($(stat -c %s "$a") bytes); reproduce with: $exe $keep"
      echo "run_fuzzers: $t: the input as base64:"
      base64 -w 76 "$a" | head -n 200
    done
  fi
done
echo "fuzzers: $passed passed, $failed failed"
[ $failed -eq 0 ]
