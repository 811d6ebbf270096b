# Sourced by run.sh, test.sh, bench.sh and fuzz.sh: installs the Debian packages that are
# missing and configures and builds a CMake tree.

# Every Debian package the project uses, in one place.
LUMIVEX_BUILD_PACKAGES=(g++ cmake ninja-build pkg-config librsvg2-bin)
LUMIVEX_LIB_PACKAGES=(qt6-base-dev qt6-base-dev-tools libgl-dev libjpeg62-turbo-dev libspng-dev
    libtiff-dev zlib1g-dev libcli11-dev libxcb1-dev fonts-noto-cjk qt6-translations-l10n)
LUMIVEX_TEST_PACKAGES=(libgtest-dev libgmock-dev libjpeg-turbo-progs xvfb xdotool x11-utils
    openbox desktop-file-utils appstream groff-base file dpkg-dev lintian imagemagick pngcheck)
LUMIVEX_BENCH_PACKAGES=(libbenchmark-dev libopencv-dev time libvips-tools imagemagick parallel
    hyperfine)
# The Python package lumivex: what it builds against, what its tests and benchmark use.
LUMIVEX_LIB_PACKAGES+=(pybind11-dev python3-dev python3-numpy)
LUMIVEX_TEST_PACKAGES+=(python3-pytest python3-dask python3-distributed)
LUMIVEX_BENCH_PACKAGES+=(python3-opencv python3-skimage)
LUMIVEX_FUZZ_PACKAGES=(clang libclang-rt-14-dev llvm-14)

# lumivex_install_packages PKG...: apt-get install those not installed yet.
lumivex_install_packages() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing Debian packages: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q &&
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
            --no-install-recommends "${missing[@]}"
}

# How many compilers and tests run at once: LUMIVEX_JOBS, or every processor.
lumivex_jobs() {
    echo "${LUMIVEX_JOBS:-$(nproc 2>/dev/null || echo 2)}"
}

# lumivex_build DIR BUILD_TYPE [CMAKE_ARGS...]: configure (once) and build.
lumivex_build() {
    local dir=$1 type=$2
    shift 2
    local jobs
    jobs=$(lumivex_jobs)
    cmake -S "$LUMIVEX_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
        -DLUMIVEX_WERROR="${LUMIVEX_WERROR:-OFF}" "$@" >/dev/null &&
        cmake --build "$dir" -j "$jobs"
}

# lumivex_build_bench: installs what the benchmarks need and builds them in build-bench (Release,
# no tests); sets build_dir to it.
lumivex_build_bench() {
    lumivex_install_packages "${LUMIVEX_BUILD_PACKAGES[@]}" "${LUMIVEX_LIB_PACKAGES[@]}" \
        "${LUMIVEX_BENCH_PACKAGES[@]}"
    build_dir=$LUMIVEX_ROOT/build-bench
    lumivex_build "$build_dir" Release -DLUMIVEX_BENCH=ON -DLUMIVEX_TESTS=OFF
}
