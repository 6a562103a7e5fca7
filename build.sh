#!/usr/bin/env bash
# Builds Pelvane and runs it.
#   ./build.sh test          build Debug (AddressSanitizer + UndefinedBehaviorSanitizer) and Release, run every
#                            test of both, then build the fuzz targets and run each (reader, tool, retrieval export)
#                            for a fixed number of inputs
#   ./build.sh fuzz [SECONDS] build the fuzz targets and fuzz the reader, then the tool (calibration, level-1c
#                            records and ASCII state files behind the reader), then the retrieval export, each for
#                            SECONDS (default 600), keeping the corpora in build/fuzz/{corpus,tool-corpus,
#                            retrieval-corpus} between runs
#   ./build.sh demo          build Release, write the sample level-1b product with its key data and an m-factor file
#                            into build/demo and run pelvane on it: every calibration, the PMD and fractional
#                            polarisation passes and the ASCII files
#   ./build.sh bench         build Release and time pelvane on products of about 500 MB with key data from the
#                            builder, without calibration and with -cal all -pmd -fracpol, each beside cat of the
#                            same warm file (best of three runs each); then the peak memory for 250 and 1000 MB
#                            (products in build/bench)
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

# fuzz_tool CORPUS ENGINE-OPTIONS...: the same for the tool's target. Its inputs are edit lists to products that
# the target makes once in memory, so that the corpus the engine holds stays small however long it runs.
fuzz_tool() {
  local bin=build/fuzz/tests/fuzz corpus=$1
  shift
  rm -rf build/fuzz/tool-seeds
  mkdir -p build/fuzz/tool-seeds build/fuzz/findings "$corpus"
  "$bin/pelvane-fuzz-tool-seeds" build/fuzz/tool-seeds
  # -len_control=0: the target's own mutations append edits, which the engine's slowly growing length limit
  # would refuse for a long while.
  "$bin/pelvane-fuzz-tool" -dict=tests/fuzz/product.dict -timeout=20 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
    -max_len=1024 -len_control=0 -artifact_prefix=build/fuzz/findings/ -print_final_stats=1 "$@" "$corpus" \
    build/fuzz/tool-seeds
}

# fuzz_retrieval CORPUS ENGINE-OPTIONS...: the same for the retrieval export, whose inputs are edit lists to the
# calibrated sample; the per-request cap of the target and -malloc_limit_mb catch a reader that asks for too much.
fuzz_retrieval() {
  local bin=build/fuzz/tests/fuzz corpus=$1
  shift
  rm -rf build/fuzz/retrieval-seeds
  mkdir -p build/fuzz/retrieval-seeds build/fuzz/findings "$corpus"
  "$bin/pelvane-fuzz-retrieval-seeds" build/fuzz/retrieval-seeds
  # The target works in a directory of its own: the findings' path must not depend on the working directory.
  "$bin/pelvane-fuzz-retrieval" -dict=tests/fuzz/product.dict -max_len=1024 -len_control=0 -timeout=20 \
    -rss_limit_mb=2048 -malloc_limit_mb=1024 -artifact_prefix="$PWD/build/fuzz/findings/" -print_final_stats=1 "$@" \
    "$corpus" build/fuzz/retrieval-seeds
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
    echo "== fuzz: run the tool's target"
    # The same for the tool: each input runs the tool on a whole product, about a minute.
    rm -rf build/fuzz/ci-tool-corpus
    if ! fuzz_tool build/fuzz/ci-tool-corpus -seed=1 -runs=600 >build/fuzz/ci-fuzz-tool.log 2>&1; then
      tail -n 80 build/fuzz/ci-fuzz-tool.log
      echo "== fuzz: a finding; the input is in build/fuzz/findings, the whole log in build/fuzz/ci-fuzz-tool.log" >&2
      exit 1
    fi
    grep -E '^(Done|stat::number_of_executed_units|pelvane-fuzz-tool:)' build/fuzz/ci-fuzz-tool.log
    echo "== fuzz: run the retrieval export's target"
    rm -rf build/fuzz/ci-retrieval-corpus
    if ! fuzz_retrieval build/fuzz/ci-retrieval-corpus -seed=1 -runs=550 >build/fuzz/ci-retrieval-fuzz.log 2>&1; then
      tail -n 80 build/fuzz/ci-retrieval-fuzz.log
      echo "== fuzz: a finding of the retrieval export; the input is in build/fuzz/findings, the whole log in" \
        "build/fuzz/ci-retrieval-fuzz.log" >&2
      exit 1
    fi
    grep -E '^(Done|stat::number_of_executed_units|pelvane-fuzz-retrieval:)' build/fuzz/ci-retrieval-fuzz.log
    rm -rf build/fuzz/ci-retrieval-corpus
    # One closing line for both test runs; a failed test has stopped the script before it.
    echo "tests: $passed passed, 0 failed"
    ;;
  fuzz)
    ensure_tools
    seconds=${2:-600}
    build fuzz
    fuzz_reader build/fuzz/corpus -max_total_time="$seconds"
    fuzz_tool build/fuzz/tool-corpus -max_total_time="$seconds"
    fuzz_retrieval build/fuzz/retrieval-corpus -max_total_time="$seconds"
    ;;
  demo)
    ensure_tools
    build release
    rm -rf build/demo
    mkdir -p build/demo
    build/release/tools/pelvane-sample build/demo >/dev/null
    mfactor=$(cd build/demo && ls OMY_MF1_AX*)
    # -compat 4 keeps the m-factor file in use for the radiometric calibration.
    status=0
    (cd build/demo && ../release/src/tools/Pelvane/pelvane -type all -allcal -pmd -fracpol -mfactorfile "$mfactor" \
      -compat 4 -ascii state -ascii-smr sun-d0.txt OMY_1B_CALIBRATED_SAMPLE) || status=$?
    echo "== pelvane ended with status $status"
    echo "level-1b input:  build/demo/OMY_1B_CALIBRATED_SAMPLE"
    echo "level-1c output: build/demo/OMY_1B_CALIBRATED_SAMPLE.child"
    echo "ASCII files:     $(cd build/demo && ls state*.dat sun-d0.txt 2>/dev/null | sed 's|^|build/demo/|' | tr '\n' ' ')"
    echo "log:             build/demo/pelvane-main.log"
    exit "$status"
    ;;
  bench)
    ensure_tools
    build release
    mkdir -p build/bench
    tool=$(pwd)/build/release/src/tools/Pelvane/pelvane
    timefile=$(pwd)/build/bench/time.txt
    # measure NAME COMMAND...: prints the best wall time in seconds of three runs and the highest peak memory in
    # MB, so that a busy moment of a shared machine counts against neither cat nor the tool.
    measure() {
      local name=$1 best="" peak=0 run begin end kilobytes
      shift
      for run in 1 2 3; do
        begin=$(date +%s%N)
        /usr/bin/time -f "%M" -o "$timefile" "$@" >/dev/null
        end=$(date +%s%N)
        read -r kilobytes <"$timefile"
        [ "$kilobytes" -gt "$peak" ] && peak=$kilobytes
        if [ -z "$best" ] || [ $((end - begin)) -lt "$best" ]; then best=$((end - begin)); fi
      done
      echo "$name $(awk -v ns="$best" 'BEGIN { printf "%.3f", ns / 1e9 }') $((peak / 1024))"
    }
    for mb in 500 250 1000; do
      product=build/bench/OMY_1B_TOOL_BENCHMARK_$mb
      [ -f "$product" ] || build/release/tools/pelvane-tool-benchmark-product "$product" "$mb"
      size=$(wc -c <"$product")
      cat "$product" >/dev/null
      read -r _ cat_s _ < <(measure cat cat "$product")
      (cd build/bench && rm -f ./*.child pelvane-main.log)
      read -r _ a_s a_mb < <(cd build/bench && measure a "$tool" -type all "$(basename "$product")")
      if [ "$mb" = 500 ]; then
        read -r _ b_s b_mb < <(cd build/bench && measure b "$tool" -type all -cal all -pmd -fracpol "$(basename "$product")")
      fi
      awk -v mb="$mb" -v size="$size" -v cat="$cat_s" -v a="$a_s" -v amb="$a_mb" -v b="${b_s:-0}" -v bmb="${b_mb:-0}" '
        function rate(t) { return t > 0 ? sprintf("%.0f MB/s", size / 1e6 / t) : "too fast to time" }
        BEGIN {
          printf "== %d MB product (%.0f MB file)\n", mb, size / 1e6
          printf "cat:                          %.3f s, %s\n", cat, rate(cat)
          printf "(a) no calibration:           %.3f s, %s, peak %d MB, %.1f x cat\n", a, rate(a), amb, (cat > 0 ? a / cat : 0)
          if (mb == 500) printf "(b) -cal all -pmd -fracpol:   %.3f s, %s, peak %d MB, %.1f x cat\n", b, rate(b), bmb, (cat > 0 ? b / cat : 0)
        }'
      (cd build/bench && rm -f ./*.child)
    done
    ;;
  *)
    echo "usage: ./build.sh test | ./build.sh fuzz [SECONDS] | ./build.sh demo | ./build.sh bench" >&2
    exit 2
    ;;
esac
