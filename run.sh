#!/usr/bin/env bash
# Builds Lumivex and launches it.
set -euo pipefail
LUMIVEX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$LUMIVEX_ROOT/scripts/setup.sh"

# The same packages and build tree as ./test.sh, so that the two never rebuild each other.
lumivex_install_packages "${LUMIVEX_BUILD_PACKAGES[@]}" "${LUMIVEX_LIB_PACKAGES[@]}" \
    "${LUMIVEX_TEST_PACKAGES[@]}" "${LUMIVEX_BENCH_PACKAGES[@]}"
build_dir=${LUMIVEX_BUILD_DIR:-$LUMIVEX_ROOT/build}
lumivex_build "$build_dir" "${LUMIVEX_BUILD_TYPE:-Release}"

program="$build_dir/bin/lumivex"
if [ ! -x "$program" ]; then
    echo "run.sh: the Lumivex window is not built yet (no $program)." >&2
    exit 1
fi
exec "$program"
