#!/usr/bin/env bash
# The batch mode of lumivex-cli: its --jobs scaling curve and its peak memory against the bound
# jobs x (two pictures + the decoder's own) + 40 MB. 16 photo-like JPEG pictures of
# 2000 x 1500, each through median and sobel and written as JPEG, with 1, 2, 4 and 8 jobs; each
# run repeated, the repetitions of all job counts interleaved so that the machine's other load
# weighs on them alike. Prints the median wall time, its spread, the speed-up over one job and
# the largest peak resident memory of the repetitions.
#   LUMIVEX_BENCH_CPUS     processors to run on, as taskset takes them (default: all)
#   LUMIVEX_BENCH_REPEATS  repetitions of each job count (default: 5)
set -euo pipefail
LUMIVEX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$LUMIVEX_ROOT/scripts/setup.sh"

lumivex_build_bench

count=16 width=2000 height=1500
repeats=${LUMIVEX_BENCH_REPEATS:-5}
job_counts=(1 2 4 8)
work=$(mktemp -d "${TMPDIR:-/tmp}/lumivex-batch-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/in"
"$build_dir/bin/lumivex_batch_pictures" "$work/in" "$count" "$width" "$height"

pin=()
if [ -n "${LUMIVEX_BENCH_CPUS:-}" ]; then
    pin=(taskset -c "$LUMIVEX_BENCH_CPUS")
fi
# One line per run: jobs, wall seconds, peak resident kilobytes.
for ((r = 0; r < repeats; ++r)); do
    for jobs in $(printf '%s\n' "${job_counts[@]}" | shuf); do
        rm -rf "$work/out"
        /usr/bin/time -f "$jobs %e %M" -a -o "$work/runs" "${pin[@]}" \
            "$build_dir/bin/lumivex-cli" --out-dir "$work/out" --jobs "$jobs" \
            --ops median,sobel "$work/in"/*.jpg
    done
done

picture_mib=$(awk -v w=$width -v h=$height 'BEGIN { print w * h * 3 / 1048576 }')
echo "lumivex-cli --out-dir OUT --jobs N --ops median,sobel: $count pictures of" \
    "$width x $height, $repeats runs each, cpus ${LUMIVEX_BENCH_CPUS:-all}, load $(cut -d' ' -f1 /proc/loadavg)"
# The decoder's own: the 64 KiB read buffer and libjpeg's rows of a baseline 2000-wide file,
# about 1 MiB; the encoder's are of the same order and counted with it. MiB throughout.
printf '%5s %9s %17s %8s %9s %9s\n' jobs median_s "min..max_s" speed-up peak_MiB bound_MiB
for jobs in "${job_counts[@]}"; do
    awk -v jobs="$jobs" '$1 == jobs { print $2 }' "$work/runs" | sort -g >"$work/times"
    peak_kb=$(awk -v jobs="$jobs" '$1 == jobs && $3 > m { m = $3 } END { print m }' "$work/runs")
    median=$(awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }' "$work/times")
    [ "$jobs" -eq 1 ] && one=$median
    awk -v jobs="$jobs" -v median="$median" -v one="$one" -v peak="$peak_kb" \
        -v lo="$(head -1 "$work/times")" -v hi="$(tail -1 "$work/times")" -v pic="$picture_mib" \
        'BEGIN { printf "%5d %9.2f %8.2f..%-8.2f %7.2fx %9.1f %9.1f\n", jobs, median, lo, hi,
                 one / median, peak / 1024, jobs * (2 * pic + 1) + 40 }'
done
