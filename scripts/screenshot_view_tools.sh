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
x_session_key_delay=80
source "$root/tests/x_session.sh"
x_session_require 1 Xvfb xdotool convert import
x_session_logs=(lumivex)
x_session_start_xvfb -wr
unset QT_QPA_PLATFORM

# A seeded plasma: smooth colours, the same at every run. The dialog selects the first file by
# itself only in a list of two or more.
mkdir "$work/pictures"
convert -size 640x480 -seed 7 plasma:fractal -blur 0x2 "$work/pictures/plasma.bmp"
convert -size 64x64 xc:gray "$work/pictures/second.bmp"

(cd "$work/pictures" && exec "$bin/lumivex") >"$work/lumivex.log" 2>&1 &
app=$!
x_session_track $app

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
