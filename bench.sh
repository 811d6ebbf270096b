#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them; arguments go to the benchmark program
# (for instance --benchmark_filter=median).
set -euo pipefail
LUMIVEX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$LUMIVEX_ROOT/scripts/setup.sh"

lumivex_install_packages "${LUMIVEX_BUILD_PACKAGES[@]}" "${LUMIVEX_LIB_PACKAGES[@]}" \
    "${LUMIVEX_BENCH_PACKAGES[@]}"
build_dir=$LUMIVEX_ROOT/build-bench
lumivex_build "$build_dir" Release -DLUMIVEX_BENCH=ON -DLUMIVEX_TESTS=OFF
"$build_dir/bin/lumivex_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"
