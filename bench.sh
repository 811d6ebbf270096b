#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them; arguments go to the benchmark program
# (for instance --benchmark_filter=median, or --benchmark_filter=threads/ for the commands on
# 1, 2, 4 and 8 threads).
#   LUMIVEX_BENCH_CPUS  the processors to run on, as taskset takes them (default: the last
#                       eight, or all of them where there are fewer)
set -euo pipefail
LUMIVEX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$LUMIVEX_ROOT/scripts/setup.sh"

lumivex_build_bench

# The same processors every run, eight for the benchmarks on threads (the one-thread ones use
# one of them), and the repetitions of all benchmarks interleaved, so that whatever else the
# machine runs weighs on every benchmark alike; the summary compares medians.
pin=()
if command -v taskset >/dev/null; then
    processors=$(nproc)
    first=$((processors > 8 ? processors - 8 : 0))
    pin=(taskset -c "${LUMIVEX_BENCH_CPUS:-$first-$((processors - 1))}")
fi
"${pin[@]}" "$build_dir/bin/lumivex_bench" --benchmark_repetitions=5 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true "$@"
