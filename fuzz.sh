#!/usr/bin/env bash
# Builds the libFuzzer targets of the picture readers (fuzz/) with clang in a tree of their own
# and runs them side by side at the lowest priority; exits non-zero when any target finds a
# crash, a leak, a timeout or an out-of-memory.
#   ./fuzz.sh [SECONDS]   run each target SECONDS (default 60)
#   ./fuzz.sh coverage    report the source coverage of codec/ over the corpora found so far
#                         (needs llvm-profdata-14 and llvm-cov-14, Debian package llvm-14)
#   LUMIVEX_FUZZ_DIR      build tree (default: build-fuzz; coverage builds in DIR-coverage)
# In the build tree: corpus/TARGET holds the inputs found, kept from run to run; seeds/TARGET
# is made afresh from the BMP suite, from small JPEG and Netpbm files and from PNG and TIFF
# files of every form their readers take; findings/TARGET/ receives what fails in this run (turn
# each into a file of tests/data/regressions/); logs/TARGET.log is libFuzzer's output.
set -euo pipefail
LUMIVEX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$LUMIVEX_ROOT/scripts/setup.sh"

lumivex_install_packages "${LUMIVEX_BUILD_PACKAGES[@]}" "${LUMIVEX_LIB_PACKAGES[@]}" \
    "${LUMIVEX_TEST_PACKAGES[@]}" "${LUMIVEX_FUZZ_PACKAGES[@]}"

targets=(bmp_reader exif_parser jpeg_reader netpbm_reader picture_load png_reader tiff_reader)
fuzz_dir=${LUMIVEX_FUZZ_DIR:-$LUMIVEX_ROOT/build-fuzz}
testdata=${LUMIVEX_TESTDATA_DIR:-$LUMIVEX_ROOT/tests/data}

# Per input: the readers promise well under a second for a file of a few kilobytes, and
# libFuzzer's instrumentation slows the per-pixel loops about ten times, so ten seconds is a
# hang. 2.5 GB holds the largest picture an input may declare, libjpeg's buffers for it and
# the sanitizers' shadow. The load path decodes every size it is given, so its inputs stay at
# a few kilobytes; the readers' own targets decode small pictures only and take whole seeds.
fuzz_options=(-timeout=10 -rss_limit_mb=2560 -print_final_stats=1)
declare -A max_len=([bmp_reader]=65536 [exif_parser]=65536 [jpeg_reader]=65536
    [netpbm_reader]=65536 [picture_load]=16384 [png_reader]=65536 [tiff_reader]=65536)
# The words of each target's format; the BMP, JPEG and Netpbm ones share theirs, and EXIF is
# TIFF-shaped.
declare -A dictionary=([png_reader]=png_reader.dict [tiff_reader]=tiff_reader.dict
    [exif_parser]=tiff_reader.dict)
dictionary_of() {
    echo "-dict=$LUMIVEX_ROOT/fuzz/${dictionary[$1]:-markers.dict}"
}

build_targets() {
    local dir=$1
    shift
    CXX=clang++ lumivex_build "$dir" RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DLUMIVEX_FUZZ=ON -DLUMIVEX_GUI=OFF -DLUMIVEX_TESTS=OFF -DLUMIVEX_VECTOR_CLONES=OFF "$@"
}

# make_seeds DIR BIN: the seed corpora of every target under DIR.
make_seeds() {
    local dir=$1 bin=$2
    rm -rf "$dir"
    mkdir -p "$dir"/{bmp_reader,exif_parser,jpeg_reader,netpbm_reader,picture_load,png_reader,tiff_reader}
    local file kind
    for kind in g q b x; do
        for file in "$testdata/bmpsuite/$kind"/*.bmp; do
            cp "$file" "$dir/bmp_reader/$kind-$(basename "$file")"
        done
    done
    # cjpeg reads BMP: a picture of the suite in every form cjpeg writes.
    local colour=$testdata/bmpsuite/g/rgb24.bmp
    local name options
    while read -r name options; do
        # shellcheck disable=SC2086 # the options are words
        cjpeg $options -outfile "$dir/jpeg_reader/$name.jpg" "$colour"
    done <<'EOF'
baseline -quality 75
progressive -progressive
gray -grayscale
gray-progressive -grayscale -progressive
sample-420 -sample 2x2
sample-422 -sample 2x1
sample-444 -sample 1x1
restart-rows -restart 1
restart-blocks -restart 3B
arithmetic -arithmetic
arithmetic-progressive -arithmetic -progressive
optimized -optimize
rgb -rgb
EOF
    # Sequential but one scan per component: libjpeg buffers the whole picture.
    printf '0;\n1;\n2;\n' >"$dir/scans.txt"
    cjpeg -scans "$dir/scans.txt" -outfile "$dir/jpeg_reader/scan-per-component.jpg" "$colour"
    head -c 700 "$dir/jpeg_reader/baseline.jpg" >"$dir/jpeg_reader/cut-short.jpg"
    head -c 900 "$dir/jpeg_reader/progressive.jpg" >"$dir/jpeg_reader/progressive-cut-short.jpg"
    "$bin/fuzz_seed_jpegs" "$dir/jpeg_reader"
    "$bin/fuzz_seed_pngs" "$dir/png_reader"
    "$bin/fuzz_seed_tiffs" "$dir/tiff_reader"
    # Netpbm: djpeg writes the raw colour and gray forms; the rest are small enough to spell.
    djpeg -pnm -outfile "$dir/netpbm_reader/colour.ppm" "$dir/jpeg_reader/baseline.jpg"
    djpeg -pnm -outfile "$dir/netpbm_reader/gray.pgm" "$dir/jpeg_reader/gray.jpg"
    printf 'P1\n# bilevel\n5 3\n10101\n0 1 0 1 0\n11111\n' >"$dir/netpbm_reader/plain.pbm"
    printf 'P2 3 2 65535\n0 32767 32768\n65535 1 # end\n2\n' >"$dir/netpbm_reader/plain.pgm"
    printf 'P3\n2 2\n7\n0 1 2 3 4 5\n6 7 0 1 2 3\n' >"$dir/netpbm_reader/plain.ppm"
    printf 'P4 10 2\n\x80\x40\xff\xc0' >"$dir/netpbm_reader/raw.pbm"
    printf 'P5 2 2 1000\n\x01\xf4\x03\xe8\x00\x00\x00\x01' >"$dir/netpbm_reader/wide.pgm"
    printf 'P6 1 2 65535#c\n\xff\xff\x00\x00\x80\x00\x00\x01\x00\x02\x00\x03' \
        >"$dir/netpbm_reader/wide.ppm"
    # EXIF: an orientation entry after another, in either byte order and inside an APP1 segment.
    printf 'II*\0\10\0\0\0\2\0\0\1\4\0\1\0\0\0\200\2\0\0\22\1\3\0\1\0\0\0\6\0\0\0\0\0\0\0' \
        >"$dir/exif_parser/little-endian"
    printf 'MM\0*\0\0\0\10\0\1\1\22\0\3\0\0\0\1\0\10\0\0\0\0\0\0' >"$dir/exif_parser/big-endian"
    { printf 'Exif\0\0'; cat "$dir/exif_parser/big-endian"; } >"$dir/exif_parser/app1"
    # What once went wrong is a good place to look again.
    for file in "$LUMIVEX_ROOT"/tests/data/regressions/*; do
        case $file in
            *.bmp) cp "$file" "$dir/bmp_reader/regression-$(basename "$file")" ;;
            *.jpg | *.jpeg) cp "$file" "$dir/jpeg_reader/regression-$(basename "$file")" ;;
            *.png) cp "$file" "$dir/png_reader/regression-$(basename "$file")" ;;
            *.tif | *.tiff) cp "$file" "$dir/tiff_reader/regression-$(basename "$file")" ;;
            *.pnm | *.ppm | *.pgm | *.pbm)
                cp "$file" "$dir/netpbm_reader/regression-$(basename "$file")"
                ;;
        esac
    done
    # The load target's first byte picks the name: 0 .bmp, 1 .jpg, 2 .jpeg, 3 .gif, 6 none.
    for file in "$dir"/bmp_reader/g-*.bmp "$dir"/bmp_reader/b-*.bmp; do
        { printf '\0'; cat "$file"; } >"$dir/picture_load/bmp-$(basename "$file")"
    done
    for file in "$dir"/jpeg_reader/*.jpg; do
        { printf '\1'; cat "$file"; } >"$dir/picture_load/jpg-$(basename "$file")"
    done
    { printf '\2'; cat "$dir/jpeg_reader/progressive.jpg"; } >"$dir/picture_load/jpeg-progressive"
    printf '\3GIF89a\1\0\1\0\0\0\0;' >"$dir/picture_load/gif"
    { printf '\6'; cat "$dir/jpeg_reader/baseline.jpg"; } >"$dir/picture_load/no-extension"
}

run_fuzzing() {
    local seconds=$1
    build_targets "$fuzz_dir"
    local bin=$fuzz_dir/bin
    make_seeds "$fuzz_dir/seeds" "$bin"
    mkdir -p "$fuzz_dir/logs"
    local target pids=()
    for target in "${targets[@]}"; do
        rm -rf "$fuzz_dir/findings/$target"
        mkdir -p "$fuzz_dir/corpus/$target" "$fuzz_dir/findings/$target"
        local corpora=("$fuzz_dir/corpus/$target" "$fuzz_dir/seeds/$target")
        local kept=$LUMIVEX_ROOT/fuzz/corpus/$target
        [ -d "$kept" ] && corpora+=("$kept")
        nice -n 19 "$bin/fuzz_$target" "${fuzz_options[@]}" "$(dictionary_of "$target")" \
            -max_len="${max_len[$target]}" \
            -max_total_time="$seconds" \
            -artifact_prefix="$fuzz_dir/findings/$target/" "${corpora[@]}" \
            >"$fuzz_dir/logs/$target.log" 2>&1 &
        pids+=($!)
    done
    local failed=0 i status
    for i in "${!targets[@]}"; do
        target=${targets[$i]}
        status=0
        wait "${pids[$i]}" || status=$?
        local reached runs
        reached=$(grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' "$fuzz_dir/logs/$target.log" |
            tail -1 || true)
        runs=$(grep -E '^stat::number_of_executed_units' "$fuzz_dir/logs/$target.log" |
            awk '{print $2}' || true)
        if [ "$status" -ne 0 ] || [ -n "$(ls -A "$fuzz_dir/findings/$target")" ]; then
            echo "fuzz.sh: $target FAILED (exit $status); see $fuzz_dir/logs/$target.log:"
            grep -E '^(==[0-9]+==|SUMMARY|.*runtime error)' "$fuzz_dir/logs/$target.log" | head -5
            ls "$fuzz_dir/findings/$target"
            failed=1
        else
            echo "fuzz.sh: $target ok: ${runs:-?} runs in $seconds s; $reached"
        fi
    done
    return "$failed"
}

run_coverage() {
    local dir=$fuzz_dir-coverage
    local profdata=llvm-profdata-14 cov=llvm-cov-14
    if ! command -v "$profdata" >/dev/null || ! command -v "$cov" >/dev/null; then
        echo "fuzz.sh: coverage needs $profdata and $cov (Debian package llvm-14)" >&2
        return 1
    fi
    build_targets "$dir" -DLUMIVEX_FUZZ_COVERAGE=ON
    make_seeds "$dir/seeds" "$dir/bin"
    rm -rf "$dir/profiles"
    mkdir -p "$dir/profiles"
    local target objects=()
    for target in "${targets[@]}"; do
        mkdir -p "$fuzz_dir/corpus/$target"
        LLVM_PROFILE_FILE="$dir/profiles/$target.profraw" nice -n 19 "$dir/bin/fuzz_$target" \
            "${fuzz_options[@]}" "$(dictionary_of "$target")" -runs=0 \
            "$fuzz_dir/corpus/$target" "$dir/seeds/$target" \
            >"$dir/profiles/$target.log" 2>&1
        objects+=(-object "$dir/bin/fuzz_$target")
    done
    "$profdata" merge -sparse "$dir"/profiles/*.profraw -o "$dir/profiles/all.profdata"
    "$cov" report "${objects[@]:1}" -instr-profile="$dir/profiles/all.profdata" \
        "$LUMIVEX_ROOT"/codec/*.cpp
}

if [ "${1:-}" = coverage ]; then
    run_coverage
else
    run_fuzzing "${1:-60}"
fi
