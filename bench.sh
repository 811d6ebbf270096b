#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them; arguments go to the benchmark program
# (for instance --benchmark_filter=median).
#   LUMIVEX_BENCH_CPU  the processor to run on (default: the last one)
set -euo pipefail
LUMIVEX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$LUMIVEX_ROOT/scripts/setup.sh"

lumivex_install_packages "${LUMIVEX_BUILD_PACKAGES[@]}" "${LUMIVEX_LIB_PACKAGES[@]}" \
    "${LUMIVEX_BENCH_PACKAGES[@]}"
build_dir=$LUMIVEX_ROOT/build-bench
lumivex_build "$build_dir" Release -DLUMIVEX_BENCH=ON -DLUMIVEX_TESTS=OFF

# One processor, and the repetitions of all benchmarks interleaved, so that whatever else the
# machine runs weighs on every benchmark alike; the summary compares medians.
pin=()
if command -v taskset >/dev/null; then
    pin=(taskset -c "${LUMIVEX_BENCH_CPU:-$(($(nproc) - 1))}")
fi
"${pin[@]}" "$build_dir/bin/lumivex_bench" --benchmark_repetitions=5 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true "$@"
