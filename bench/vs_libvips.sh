#!/usr/bin/env bash
# lumivex-cli beside libvips and ImageMagick on the same work, in one run: JPEG photos of
# 2000 x 1500 turned gray, 3x3 median and Sobel, written as PNG, on one processor and on
# every processor (vips and convert under GNU parallel, one picture a process), and one
# 8000 x 6000 JPEG turned gray and Sobel, written as PNG. The pictures are made here.
#
#   bench/vs_libvips.sh [PHOTOS]        (100 by default)
#
# Prints each row's seconds (best of LUMIVEX_BENCH_RUNS, 1 by default), the ratios to
# libvips and the PNG bytes each wrote. LUMIVEX_BEFORE_CLI=PATH adds a column for another
# build of lumivex-cli, an older one say.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
LUMIVEX_ROOT=$ROOT
# shellcheck source=../scripts/setup.sh
source "$ROOT/scripts/setup.sh"
lumivex_install_packages "${LUMIVEX_BUILD_PACKAGES[@]}" "${LUMIVEX_LIB_PACKAGES[@]}" \
    "${LUMIVEX_BENCH_PACKAGES[@]}"
BUILD=${LUMIVEX_BUILD_DIR:-$ROOT/build-release}
lumivex_build "$BUILD" Release -DLUMIVEX_GUI=OFF >/dev/null
CLI=$BUILD/bin/lumivex-cli

PHOTOS=${1:-100}
RUNS=${LUMIVEX_BENCH_RUNS:-1}
PROCESSORS=$(nproc)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/photos" "$WORK/out"

echo "Making $PHOTOS photos of 2000 x 1500 and one of 8000 x 6000 ..."
# Plasma fractals with grain: smooth areas, edges and noise, as photographs have.
seq 1 "$PHOTOS" | parallel -j "$PROCESSORS" \
    convert -seed {} -size 2000x1500 plasma:fractal -attenuate 0.3 +noise Gaussian \
    -quality 90 "$WORK/photos/photo{}.jpg"
convert -seed 1 -size 2000x1500 plasma:fractal -attenuate 0.3 +noise Gaussian \
    -resize 8000x6000! -attenuate 0.2 +noise Gaussian -quality 90 "$WORK/big.jpg"

# seconds COMMAND...: the best wall time of RUNS runs, the outputs emptied before each.
seconds() {
    local best="" run start end took
    for ((run = 0; run < RUNS; run++)); do
        rm -rf "$WORK/out" && mkdir -p "$WORK/out"
        start=$(date +%s.%N)
        if ! "$@" >"$WORK/log" 2>&1; then
            echo "failed: $*" >&2
            cat "$WORK/log" >&2
            exit 1
        fi
        end=$(date +%s.%N)
        took=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
        if [ -z "$best" ] || awk -v t="$took" -v b="$best" 'BEGIN { exit !(t < b) }'; then
            best=$took
        fi
    done
    printf '%.2f' "$best"
}

outBytes() { du -cb "$WORK"/out/*.png | tail -1 | cut -f1; }

# One photo through each program; PHOTO and OUT are its arguments.
vipsChain() {
    local in=$1 out=$2 tmp
    tmp=$(mktemp -d "$WORK/vips.XXXX")
    vips colourspace "$in" "$tmp/g.v" b-w &&
        vips rank "$tmp/g.v" "$tmp/m.v" 3 3 4 &&
        vips sobel "$tmp/m.v" "$out"
    rm -rf "$tmp"
}
magickChain() {
    convert -limit thread 1 "$1" -colorspace Gray -statistic Median 3x3 \
        -define morphology:compose=Lighten -morphology Convolve 'Sobel:>' "$2"
}
export -f vipsChain magickChain
export WORK

BEFORE=${LUMIVEX_BEFORE_CLI:-}
lumivexOne() { "$CLI" --out-dir "$WORK/out" --format png --jobs 1 --ops gray,median,sobel "$WORK"/photos/*.jpg; }
lumivexAll() { "$CLI" --out-dir "$WORK/out" --format png --jobs "$PROCESSORS" --ops gray,median,sobel "$WORK"/photos/*.jpg; }
vipsOne() { for f in "$WORK"/photos/*.jpg; do VIPS_CONCURRENCY=1 vipsChain "$f" "$WORK/out/$(basename "$f" .jpg).png"; done; }
vipsAll() { ls "$WORK"/photos/*.jpg | VIPS_CONCURRENCY=1 parallel -j "$PROCESSORS" vipsChain {} "$WORK/out/{/.}.png"; }
magickOne() { for f in "$WORK"/photos/*.jpg; do magickChain "$f" "$WORK/out/$(basename "$f" .jpg).png"; done; }
magickAll() { ls "$WORK"/photos/*.jpg | parallel -j "$PROCESSORS" magickChain {} "$WORK/out/{/.}.png"; }
lumivexBig() { "$CLI" "$WORK/big.jpg" "$WORK/out/big.png" gray sobel; }
beforeOne() { CLI=$BEFORE lumivexOne; }
beforeAll() { CLI=$BEFORE lumivexAll; }
beforeBig() { CLI=$BEFORE lumivexBig; }
vipsBig() { vips colourspace "$WORK/big.jpg" "$WORK/out/g.v" b-w && vips sobel "$WORK/out/g.v" "$WORK/out/big.png" && rm "$WORK/out/g.v"; }
vipsBigOne() { VIPS_CONCURRENCY=1 vipsBig; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# NAME VIPS LUMIVEX [MAGICK] [BEFORE]: one line of the table, each time with its ratio to libvips.
row() {
    local magick="—" before=""
    [ -n "${4:-}" ] && magick="$4 s ($(ratio "$4" "$2")×)"
    [ -n "$BEFORE" ] && before=" ${5:-—} s ($(ratio "${5:-0}" "$2")×) |"
    printf '| %s | %s s (%s×) | %s s | %s |%s\n' "$1" "$3" "$(ratio "$3" "$2")" "$2" "$magick" \
        "$before"
}

echo "Running ($RUNS run(s) a row, $PROCESSORS processors) ..."
l1=$(seconds lumivexOne); lb1=$(outBytes)
v1=$(seconds vipsOne); vb1=$(outBytes)
m1=$(seconds magickOne)
lN=$(seconds lumivexAll)
vN=$(seconds vipsAll)
mN=$(seconds magickAll)
lB=$(seconds lumivexBig); lbB=$(outBytes)
b1="" bN="" bB="" bb1="" bbB=""
if [ -n "$BEFORE" ]; then
    b1=$(seconds beforeOne); bb1=$(outBytes)
    bN=$(seconds beforeAll)
    bB=$(seconds beforeBig); bbB=$(outBytes)
fi
vB1=$(seconds vipsBigOne)
vB=$(seconds vipsBig); vbB=$(outBytes)

echo
if [ -n "$BEFORE" ]; then
    echo "| run | lumivex-cli | libvips | ImageMagick | $BEFORE |"
    echo "|---|---|---|---|---|"
else
    echo "| run | lumivex-cli | libvips | ImageMagick |"
    echo "|---|---|---|---|"
fi
row "$PHOTOS photos, one processor" "$v1" "$l1" "$m1" "$b1"
row "$PHOTOS photos, $PROCESSORS processors" "$vN" "$lN" "$mN" "$bN"
row "8000 × 6000, libvips on one thread" "$vB1" "$lB" "" "$bB"
row "8000 × 6000, libvips on its own threads" "$vB" "$lB" "" "$bB"
echo
echo "PNG bytes: photos $lb1 (lumivex) and $vb1 (libvips); big picture $lbB and $vbB"
[ -n "$BEFORE" ] && echo "PNG bytes of $BEFORE: photos $bb1; big picture $bbB"
exit 0
