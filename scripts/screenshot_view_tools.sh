#!/usr/bin/env bash
# The README's picture of the View menu's tool windows: runs Lumivex in a private X server
# (Xvfb), opens a generated picture by keystrokes, fits it to the views, sets Otsu's threshold
# from the histogram window, pins a pixel in the inspector, and takes the three windows in one
# screenshot.
#
#   scripts/screenshot_view_tools.sh [BIN_DIR [OUTPUT]]
#
# BIN_DIR defaults to build/bin, OUTPUT to packaging/screenshots/view-tools.png. Needs Xvfb,
# xdotool and ImageMagick.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
output=${2:-$root/packaging/screenshots/view-tools.png}
for tool in Xvfb xdotool convert import; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb=
app=
finish() {
    set +e
    for pid in $app $xvfb; do
        kill "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 1' INT TERM

fail() {
    echo "FAIL: $*" >&2
    [ -s "$work/lumivex.log" ] && sed 's/^/lumivex: /' "$work/lumivex.log" >&2
    if [ -n "${LUMIVEX_SHOT_ON_FAILURE:-}" ]; then
        import -window root "$LUMIVEX_SHOT_ON_FAILURE"
    fi
    exit 1
}

# wait_for WHAT SECONDS COMMAND...: polls COMMAND until it succeeds.
wait_for() {
    local what=$1 seconds=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || fail "no $what after $seconds s"
        sleep 0.05
    done
}

# window NAME_PATTERN: the id of the visible window whose name matches, waiting for it.
window() {
    wait_for "window \"$1\"" 15 xdotool search --onlyvisible --name "$1"
    xdotool search --onlyvisible --name "$1" | head -n 1
}

# keys WINDOW KEY...: focuses WINDOW, then types the keys.
keys() {
    local id=$1
    shift
    xdotool windowfocus --sync "$id"
    xdotool key --delay 80 "$@"
}

Xvfb -displayfd 3 -screen 0 1600x1000x24 -wr -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
wait_for "X server" 15 test -s "$work/display"
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
unset QT_QPA_PLATFORM
export DBUS_SESSION_BUS_ADDRESS=disabled:

# A seeded plasma: smooth colours, the same at every run. The dialog selects the first file by
# itself only in a list of two or more.
mkdir "$work/pictures"
convert -size 640x480 -seed 7 plasma:fractal -blur 0x2 "$work/pictures/plasma.bmp"
convert -size 64x64 xc:gray "$work/pictures/second.bmp"

(cd "$work/pictures" && exec "$bin/lumivex") >"$work/lumivex.log" 2>&1 &
app=$!

main=$(window '^Lumivex$')
xdotool windowmove --sync "$main" 0 0
keys "$main" alt+f o
dialog=$(window '^选择图像文件$')
keys "$dialog" Return
main=$(window '^Lumivex-plasma\.bmp$')
keys "$main" alt+v f
keys "$main" alt+v h
histogram=$(window '^直方图$')
keys "$main" alt+v p
inspector=$(window '^像素查看器$')

# Without a window manager there are no frames: the windows go side by side by their client
# areas.
read -r width height < <(xdotool getwindowgeometry --shell "$main" |
    awk -F= '/^WIDTH/ {w = $2} /^HEIGHT/ {h = $2} END {print w, h}')
xdotool windowmove --sync "$histogram" $((width + 8)) 0
xdotool windowmove --sync "$inspector" 0 $((height + 8))
keys "$histogram" alt+a

# A click pins the pixel under the mouse; the arrows then move it.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --sync $((X + 200)) $((Y + 150)) click 1
xdotool key --delay 80 Right Right Down
xdotool mousemove --sync 1599 999
sleep 0.5

read -r right bottom < <(for id in "$main" "$histogram" "$inspector"; do
    xdotool getwindowgeometry --shell "$id"
done | awk -F= '/^X=/ {x = $2} /^Y=/ {y = $2} /^WIDTH/ {w = $2}
    /^HEIGHT/ {h = $2; if (x + w > r) r = x + w; if (y + h > b) b = y + h} END {print r, b}')
import -window root "$work/shot.png"
convert "$work/shot.png" -crop "${right}x${bottom}+0+0" +repage -strip -colors 256 "PNG8:$output"
echo "$output"
