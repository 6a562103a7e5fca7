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
#   ./build.sh bench         build Release and the reference revision (bench_reference, into build/bench-ref); check
#                            that the tool's output files, log records and standard output are those of the
#                            reference on the sample products and the 500 MB benchmark product; then time pelvane on
#                            products of about 500 MB with key data from the builder, without calibration and with
#                            -cal all -pmd -fracpol, in turn with cat of the same warm file (best of three runs
#                            each), with peak memory; then the peak memory for 250 and 1000 MB (products in
#                            build/bench)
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

# The code whose output the benchmark compares with (./build.sh bench): a revision of this repository, built
# on demand into build/bench-ref.
bench_reference=28028e4

# build_reference: the release tool of bench_reference in build/bench-ref, rebuilt when the revision changes.
build_reference() {
  local dir=build/bench-ref revision
  revision=$(git rev-parse --verify "$bench_reference^{commit}")
  [ "$(cat "$dir/revision" 2>/dev/null)" = "$revision" ] && return
  echo "== reference: building $bench_reference"
  rm -rf "$dir"
  mkdir -p "$dir/src"
  git archive "$revision" | tar -x -C "$dir/src"
  cmake -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$dir/build" --target pelvane -j "$jobs" >/dev/null
  echo "$revision" >"$dir/revision"
}

# output_digests DIRECTORY: one line per output of a run: the digest of each file the tool wrote, of the log
# records without their host, process id and date, and of standard output without the banner (its build time).
output_digests() {
  local file
  (cd "$1" && for file in *; do
    case "$file" in
      stdout) echo "standard output $(tail -n +2 stdout | sha256sum | cut -c1-16)" ;;
      pelvane-main.log) echo "log records $(sed -e 's/ host="[^"]*" pid="[^"]*"//' -e '/^  <date>/d' "$file" |
        sha256sum | cut -c1-16)" ;;
      *) echo "$file $(sha256sum <"$file" | cut -c1-16)" ;;
    esac
  done)
}

# compare_outputs CASE PRODUCT OPTION...: runs the reference and the tool with the options on PRODUCT (a path
# below build/bench) and prints "identical" or the outputs that differ.
compare_outputs() {
  local label=$1 product=$2 binary kind status
  shift 2
  for kind in reference tool; do
    binary=$(pwd)/build/bench-ref/build/src/tools/Pelvane/pelvane
    [ "$kind" = tool ] && binary=$(pwd)/build/release/src/tools/Pelvane/pelvane
    rm -rf "build/bench/check/$kind"
    mkdir -p "build/bench/check/$kind"
    # The same program name for both: the log's start-up record lists it.
    status=0
    (cd "build/bench/check/$kind" && exec -a pelvane "$binary" "$@" "../../$product" >stdout 2>&1) || status=$?
    echo "$status" >"build/bench/check/$kind/exit-status"
    output_digests "build/bench/check/$kind" >"build/bench/check/$kind.txt"
  done
  if cmp -s build/bench/check/reference.txt build/bench/check/tool.txt; then
    echo "$label: identical"
  else
    echo "$label: differs from $bench_reference:"
    diff build/bench/check/reference.txt build/bench/check/tool.txt | sed -n 's/^[<>] /  /p' | sort -u |
      awk '{ $NF = ""; print }' | sort -u
  fi
  rm -rf build/bench/check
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
    build_reference
    mkdir -p build/bench
    tool=$(pwd)/build/release/src/tools/Pelvane/pelvane
    timefile=$(pwd)/build/bench/time.txt
    declare -A best peak
    # timed NAME DIRECTORY COMMAND...: one run in DIRECTORY; keeps NAME's best wall time in nanoseconds and its
    # highest peak memory in kilobytes.
    timed() {
      local name=$1 directory=$2 begin end kilobytes
      shift 2
      begin=$(date +%s%N)
      (cd "$directory" && /usr/bin/time -f "%M" -o "$timefile" "$@" >/dev/null)
      end=$(date +%s%N)
      read -r kilobytes <"$timefile"
      if [ -z "${peak[$name]:-}" ] || [ "$kilobytes" -gt "${peak[$name]}" ]; then peak[$name]=$kilobytes; fi
      if [ -z "${best[$name]:-}" ] || [ $((end - begin)) -lt "${best[$name]}" ]; then best[$name]=$((end - begin)); fi
    }
    # Nothing changed: the calibrated sample and the seven-state sample with the demo's options and two more sets.
    rm -rf build/bench/samples
    mkdir -p build/bench/samples
    build/release/tools/pelvane-sample build/bench/samples >/dev/null
    mfactor=$(cd build/bench/samples && ls OMY_MF1_AX*)
    for product in OMY_1B_CALIBRATED_SAMPLE OMY_1B_SAMPLE_PRODUCT; do
      compare_outputs "$product demo options" "samples/$product" -type all -allcal -pmd -fracpol \
        -mfactorfile "../../samples/$mfactor" -compat 4 -ascii state -ascii-smr sun-d0.txt
      compare_outputs "$product -cal all -pmd -fracpol" "samples/$product" -type all -cal all -pmd -fracpol
      compare_outputs "$product etalon, limb dark" "samples/$product" -type all -cal 0,1,2,3,4,5,6,7,8 -compat 2 \
        -darkflag LIMB -pmd -fracpol -ascii state
    done
    for mb in 500 250 1000; do
      product=build/bench/OMY_1B_TOOL_BENCHMARK_$mb
      [ -f "$product" ] || build/release/tools/pelvane-tool-benchmark-product "$product" "$mb"
      size=$(wc -c <"$product")
      name=$(basename "$product")
      if [ "$mb" = 500 ]; then
        compare_outputs "benchmark product (a)" "$name" -type all
        compare_outputs "benchmark product (b)" "$name" -type all -cal all -pmd -fracpol
      fi
      # cat and the tool in turn, best of three each at 500 MB (one run for the peak memory of the others), so
      # that a busy moment of a shared machine counts against neither.
      runs=1
      [ "$mb" = 500 ] && runs=3
      best=()
      peak=()
      cat "$product" >/dev/null
      for ((run = 0; run < runs; run++)); do
        timed cat . cat "$product"
        rm -f build/bench/*.child build/bench/pelvane-main.log
        timed a build/bench "$tool" -type all "$name"
        rm -f build/bench/*.child
        timed b build/bench "$tool" -type all -cal all -pmd -fracpol "$name"
      done
      rm -f build/bench/*.child
      awk -v mb="$mb" -v size="$size" -v cat="${best[cat]}" -v a="${best[a]}" -v amb="${peak[a]}" -v b="${best[b]}" \
        -v bmb="${peak[b]}" -v runs="$runs" '
        function rate(t) { return t > 0 ? sprintf("%.0f MB/s", size / 1e6 / t) : "too fast to time" }
        BEGIN {
          cat /= 1e9; a /= 1e9; b /= 1e9
          printf "== %d MB product (%.0f MB file), %s\n", mb, size / 1e6, (runs > 1 ? "best of " runs " runs" : "one run")
          printf "cat:                          %.3f s, %s\n", cat, rate(cat)
          printf "(a) no calibration:           %.3f s, %s, peak %.1f MiB, %.1f x cat\n", a, rate(a), amb / 1024, (cat > 0 ? a / cat : 0)
          printf "(b) -cal all -pmd -fracpol:   %.3f s, %s, peak %.1f MiB, %.1f x cat\n", b, rate(b), bmb / 1024, (cat > 0 ? b / cat : 0)
        }'
    done
    ;;
  *)
    echo "usage: ./build.sh test | ./build.sh fuzz [SECONDS] | ./build.sh demo | ./build.sh bench" >&2
    exit 2
    ;;
esac
