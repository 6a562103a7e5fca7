#!/usr/bin/env bash
# Builds Pelvane and runs it.
#   ./build.sh test   build Debug (AddressSanitizer + UndefinedBehaviorSanitizer) and Release, run every test of both
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 4)

build() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
}

case "${1:-}" in
  test)
    for preset in debug-asan release; do
      echo "== $preset: build"
      build "$preset"
      echo "== $preset: test"
      ctest --preset "$preset" -j "$jobs"
    done
    ;;
  *)
    echo "usage: ./build.sh test" >&2
    exit 2
    ;;
esac
