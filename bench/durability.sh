#!/usr/bin/env bash
# What durability costs a batch of small pictures: lumivex-cli --out-dir over 100 and over 2,000
# photo-like JPEG files of 160 x 120 written as BMP, with 1 job and with every processor, in
# three ways:
#   grouped  as shipped: the pictures of each second synced with one syncfs, then renamed into
#            place, then their folder synced
#   each     one fsync per picture before its rename and one of the folder after it, as the
#            single-file form and the window's Save As do (LUMIVEX_BENCH_SYNC_EACH)
#   none     every sync made a no-op through LD_PRELOAD: the floor, not durable
# The runs of all ways and sizes are interleaved, so that the machine's other load weighs on them
# alike. Prints the median wall time, its spread and the time each picture's durability costs
# over the floor.
#   LUMIVEX_BENCH_DIR      where the pictures are written: the file system under test
#                          (default: $TMPDIR or /tmp; a tmpfs syncs for free)
#   LUMIVEX_BENCH_REPEATS  repetitions of each run (default: 5)
set -euo pipefail
LUMIVEX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$LUMIVEX_ROOT/scripts/setup.sh"

lumivex_build_bench

repeats=${LUMIVEX_BENCH_REPEATS:-5}
counts=(100 2000)
all=$(nproc)
job_counts=(1 "$all")
ways=(grouped each none)
work=$(mktemp -d "${LUMIVEX_BENCH_DIR:-${TMPDIR:-/tmp}}/lumivex-durability-XXXXXX")
trap 'rm -rf "$work"' EXIT

cat >"$work/nosync.c" <<'C'
int fsync(int fd) { (void)fd; return 0; }
int fdatasync(int fd) { (void)fd; return 0; }
int syncfs(int fd) { (void)fd; return 0; }
void sync(void) {}
C
cc -shared -fPIC -O2 -o "$work/nosync.so" "$work/nosync.c"
for count in "${counts[@]}"; do
    mkdir "$work/in$count"
    "$build_dir/bin/lumivex_batch_pictures" "$work/in$count" "$count" 160 120
done

# One line per run: files, jobs, way, wall seconds.
runs=()
for count in "${counts[@]}"; do
    for jobs in "${job_counts[@]}"; do
        for way in "${ways[@]}"; do
            runs+=("$count $jobs $way")
        done
    done
done
for ((r = 0; r < repeats; ++r)); do
    while read -r count jobs way; do
        rm -rf "$work/out"
        sync
        env=()
        case $way in
            each) env=(LUMIVEX_BENCH_SYNC_EACH=1) ;;
            none) env=(LD_PRELOAD="$work/nosync.so") ;;
        esac
        start=$(date +%s.%N)
        env "${env[@]}" "$build_dir/bin/lumivex-cli" --out-dir "$work/out" --jobs "$jobs" \
            --format bmp --ops invert "$work/in$count"/*.jpg
        end=$(date +%s.%N)
        echo "$count $jobs $way $(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" \
            >>"$work/runs"
    done < <(printf '%s\n' "${runs[@]}" | shuf)
done

echo "lumivex-cli --out-dir OUT --format bmp --ops invert: 160 x 120 pictures, $repeats runs" \
    "each, on $(df -T "$work" | awk 'NR == 2 { print $2 " (" $1 ")" }'), load $(cut -d' ' -f1 /proc/loadavg)"
printf '%6s %5s %8s %9s %17s %15s\n' files jobs way median_s "min..max_s" ms_per_picture
median() {
    awk -v c="$1" -v j="$2" -v w="$3" '$1 == c && $2 == j && $3 == w { print $4 }' "$work/runs" |
        sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
for count in "${counts[@]}"; do
    for jobs in "${job_counts[@]}"; do
        floor=$(median "$count" "$jobs" none)
        for way in "${ways[@]}"; do
            awk -v c="$count" -v j="$jobs" -v w="$way" '$1 == c && $2 == j && $3 == w { print $4 }' \
                "$work/runs" | sort -g >"$work/times"
            awk -v c="$count" -v j="$jobs" -v w="$way" -v m="$(median "$count" "$jobs" "$way")" \
                -v f="$floor" -v lo="$(head -1 "$work/times")" -v hi="$(tail -1 "$work/times")" \
                'BEGIN { printf "%6d %5d %8s %9.3f %8.3f..%-8.3f %15.3f\n", c, j, w, m, lo, hi,
                         1000 * (m - f) / c }'
        done
    done
done
