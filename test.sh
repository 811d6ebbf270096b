#!/usr/bin/env bash
# Builds Lumivex and runs every test; exits non-zero on any failure.
#   LUMIVEX_BUILD_DIR   build tree (default: build)
#   LUMIVEX_BUILD_TYPE  CMake build type (default: Release)
#   LUMIVEX_JOBS        compilers and tests at once (default: every processor)
#   further arguments go to CMake, e.g. -DLUMIVEX_SANITIZE=ON
set -euo pipefail
LUMIVEX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$LUMIVEX_ROOT/scripts/setup.sh"

lumivex_install_packages "${LUMIVEX_BUILD_PACKAGES[@]}" "${LUMIVEX_LIB_PACKAGES[@]}" \
    "${LUMIVEX_TEST_PACKAGES[@]}" "${LUMIVEX_BENCH_PACKAGES[@]}"

build_dir=${LUMIVEX_BUILD_DIR:-$LUMIVEX_ROOT/build}
lumivex_build "$build_dir" "${LUMIVEX_BUILD_TYPE:-Release}" "$@"
status=0
ctest --test-dir "$build_dir" --output-on-failure -j "$(lumivex_jobs)" || status=$?
# The Python package's tests; a tree without the module (sanitizer builds) says so and skips.
bash "$build_dir/python/run_tests.sh" || status=$?
exit "$status"
