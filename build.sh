#!/usr/bin/env bash
# Builds Pelvane and runs it.
#   ./build.sh test          build Debug (AddressSanitizer + UndefinedBehaviorSanitizer) and Release, run every
#                            test of both, then build the reader's fuzz target and run it for a fixed number of inputs
#   ./build.sh fuzz [SECONDS] build the fuzz target and fuzz the reader for SECONDS (default 600), keeping the corpus
#                            in build/fuzz/corpus between runs
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 4)

# What the build needs, installed from Debian's packages when a fresh machine lacks it.
ensure_tools() {
  local missing=()
  command -v cmake >/dev/null || missing+=(cmake)
  command -v g++ >/dev/null || missing+=(g++)
  [ -e /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
  command -v clang++ >/dev/null || missing+=(clang)
  compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null || missing+=(libclang-rt-dev)
  if [ ${#missing[@]} -gt 0 ]; then
    echo "== installing ${missing[*]}"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

build() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
}

# fuzz_reader CORPUS ENGINE-OPTIONS...: seeds written afresh by the sample-product builder; a finding stops the
# engine with a non-zero status and leaves the input in build/fuzz/findings.
fuzz_reader() {
  local bin=build/fuzz/tests/fuzz corpus=$1
  shift
  rm -rf build/fuzz/seeds
  mkdir -p build/fuzz/seeds build/fuzz/findings "$corpus"
  "$bin/pelvane-fuzz-seeds" build/fuzz/seeds
  "$bin/pelvane-fuzz-reader" -dict=tests/fuzz/product.dict -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
    -artifact_prefix=build/fuzz/findings/ -print_final_stats=1 "$@" "$corpus" build/fuzz/seeds
}

case "${1:-}" in
  test)
    ensure_tools
    passed=0
    for preset in debug-asan release; do
      echo "== $preset: build"
      build "$preset"
      echo "== $preset: test"
      ctest --preset "$preset" -j "$jobs" | tee "build/$preset/ctest.log"
      passed=$((passed + $(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "build/$preset/ctest.log")))
    done
    echo "== fuzz: build"
    build fuzz
    echo "== fuzz: run"
    # A fresh corpus and a fixed seed: the same inputs on every run of the same code, in about two minutes.
    rm -rf build/fuzz/ci-corpus
    if ! fuzz_reader build/fuzz/ci-corpus -seed=1 -runs=20000 >build/fuzz/ci-fuzz.log 2>&1; then
      tail -n 80 build/fuzz/ci-fuzz.log
      echo "== fuzz: a finding; the input is in build/fuzz/findings, the whole log in build/fuzz/ci-fuzz.log" >&2
      exit 1
    fi
    grep -E '^(Done|stat::number_of_executed_units|pelvane-fuzz-reader:)' build/fuzz/ci-fuzz.log
    # One closing line for both test runs; a failed test has stopped the script before it.
    echo "tests: $passed passed, 0 failed"
    ;;
  fuzz)
    ensure_tools
    seconds=${2:-600}
    build fuzz
    fuzz_reader build/fuzz/corpus -max_total_time="$seconds"
    ;;
  *)
    echo "usage: ./build.sh test | ./build.sh fuzz [SECONDS]" >&2
    exit 2
    ;;
esac
