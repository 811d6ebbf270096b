#!/usr/bin/env bash
# The batch mode of lumivex-cli over long lists given by --files-from: its peak resident memory
# for 200, 2,000 and 20,000 small pictures (a 16 x 16 BMP each, named in a NUL-separated list
# on standard input), with 4 jobs. Beyond the list of names, a batch holds one picture and its
# result per job, so the peak should grow only by the names' own bytes.
#   LUMIVEX_BENCH_COUNTS  the list lengths (default: "200 2000 20000")
#   LUMIVEX_BENCH_CLI     a lumivex-cli to measure instead of building one in build-bench
set -euo pipefail
LUMIVEX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$LUMIVEX_ROOT/scripts/setup.sh"

cli=${LUMIVEX_BENCH_CLI:-}
if [ -z "$cli" ]; then
    lumivex_build_bench
    cli=$build_dir/bin/lumivex-cli
fi
cli=$(realpath "$cli")

read -r -a counts <<<"${LUMIVEX_BENCH_COUNTS:-200 2000 20000}"
work=$(mktemp -d "${TMPDIR:-/tmp}/lumivex-files-from-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/in"
largest=0
for count in "${counts[@]}"; do
    [ "$count" -gt "$largest" ] && largest=$count
done
# One picture, then links to it under distinct long names, as a camera card's names are.
python3 - "$work/in" "$largest" <<'PY'
import os, struct, sys
folder, count = sys.argv[1], int(sys.argv[2])
width = height = 16
row = width * 3
pixels = bytes((x * 7 + y * 13) % 256 for y in range(height) for x in range(row))
header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
first = os.path.join(folder, "picture-000000-from-a-camera-card.bmp")
with open(first, "wb") as f:
    f.write(header + info + pixels)
for k in range(1, count):
    os.link(first, os.path.join(folder, "picture-%06d-from-a-camera-card.bmp" % k))
PY

printf '%8s %10s %12s\n' files seconds "peak KiB"
for count in "${counts[@]}"; do
    rm -rf "$work/out"
    seq -f 'picture-%06g-from-a-camera-card.bmp' 0 $((count - 1)) | tr '\n' '\0' >"$work/list"
    (cd "$work/in" && /usr/bin/time -f '%e %M' -o "$work/time" \
        "$cli" --out-dir "$work/out" --jobs 4 --ops invert --files-from - -0 <"$work/list" \
        2>"$work/err") || { cat "$work/err" >&2; exit 1; }
    read -r seconds peak <"$work/time"
    printf '%8s %10s %12s\n' "$count" "$seconds" "$peak"
done
