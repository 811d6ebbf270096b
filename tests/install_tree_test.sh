#!/usr/bin/env bash
# Installs a build tree into a temporary prefix and checks what a desktop and a distribution
# read from it: the desktop entry and the AppStream metadata pass their validators, every icon
# is a PNG of exactly its size (and the scalable one an SVG), the manual pages render without
# a warning, every file that names the application uses the same id, and the version shows in
# --version, the manual pages, the metadata's newest release and the changelog.
#
#   install_tree_test.sh BUILD_DIR VERSION
set -euo pipefail

build=$1
version=$2
id=io.github.lumivex.Lumivex

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
    { cat "$work/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }

for program in lumivex lumivex-cli; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
done
# The window program answers --version without a display.
got=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$prefix/bin/lumivex" --version) ||
    fail "lumivex --version failed"
[ "$got" = "lumivex $version" ] || fail "lumivex --version printed \"$got\""
got=$("$prefix/bin/lumivex-cli" --version) || fail "lumivex-cli --version failed"
[ "$got" = "lumivex-cli $version" ] || fail "lumivex-cli --version printed \"$got\""

desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
for file in "$desktop" "$metainfo"; do
    [ -f "$file" ] || fail "${file#"$prefix"/} is not installed"
done

# desktop-file-validate exits non-zero on errors only; its warnings count as failures here.
# Hints stay: the main categories Graphics and Education are both wanted.
if ! desktop-file-validate "$desktop" >"$work/desktop.log" 2>&1 ||
    grep -qE '(error|warning):' "$work/desktop.log"; then
    cat "$work/desktop.log" >&2
    fail "desktop-file-validate"
fi
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "appstreamcli validate --no-net"; }

# One id for the desktop entry, its icon, the metadata and the metadata's launchable.
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry's Icon is not $id"
grep -q "<id>$id</id>" "$metainfo" || fail "the metadata's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metadata does not launch $id.desktop"

icons=$prefix/share/icons/hicolor
for size in 16 32 48 64 128 256; do
    png=$icons/${size}x$size/apps/$id.png
    if [ ! -f "$png" ]; then
        fail "no ${size}x$size icon"
    elif ! file -b "$png" | grep -q "^PNG image data, $size x $size,"; then
        fail "the ${size}x$size icon is $(file -b "$png")"
    fi
done
file -b "$icons/scalable/apps/$id.svg" 2>&1 | grep -q '^SVG' || fail "no scalable SVG icon"

for page in lumivex.1 lumivex-cli.1; do
    man=$prefix/share/man/man1/$page
    if [ ! -f "$man" ]; then
        fail "no manual page $page"
        continue
    fi
    if ! groff -man -Tutf8 -ww -z "$man" 2>"$work/groff.log" || [ -s "$work/groff.log" ]; then
        cat "$work/groff.log" >&2
        fail "$page does not render cleanly"
    fi
    grep -q "^\.TH .*\"Lumivex $version\"" "$man" || fail "$page does not carry version $version"
done

doc=$prefix/share/doc/lumivex
head -n 1 "$doc/copyright" 2>/dev/null |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "share/doc/lumivex/copyright is not in the machine-readable format"
head -n 1 "$doc/changelog" 2>/dev/null | grep -q "^lumivex ($version) " ||
    fail "the changelog's newest entry is not $version"
newest=$(grep -o -m 1 '<release version="[^"]*"' "$metainfo" | cut -d '"' -f 2)
[ "$newest" = "$version" ] || fail "the metadata's newest release is \"$newest\", not $version"

# The Python package, where the tree builds it: in the standard site folder of this prefix,
# importable from there, and working.
if [ -d "$build/python/lumivex" ]; then
    site=$(/usr/bin/python3 -c 'import sys, sysconfig
print(sysconfig.get_path("platlib", "posix_prefix", vars={"base": sys.argv[1], "platbase": sys.argv[1]}))' "$prefix")
    [ -f "$site/lumivex/__init__.py" ] || fail "the Python package is not in ${site#"$prefix"/}"
    got=$(cd "$work" && PYTHONPATH="$site" /usr/bin/python3 -c '
import numpy, lumivex
print(lumivex.__version__, lumivex.invert(numpy.zeros((1, 2, 3), numpy.uint8)).min())') ||
        fail "the installed Python package does not import"
    [ "$got" = "$version 255" ] || fail "the installed Python package printed \"$got\""
fi

[ "$failures" -eq 0 ] || exit 1
echo "PASS: the install tree is complete and valid"
