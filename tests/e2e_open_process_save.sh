#!/usr/bin/env bash
# Lumivex end to end in a real X server, driven by keystrokes alone: opens the first picture of
# a folder through the selection dialog, cancels the next showing from its Cancel button and
# opens the second picture with Enter at the showing after, recalls it as opened and runs Sobel
# from the menu's access keys, saves the result as BMP through Save As, leaves by File, Exit,
# and compares the saved file with what lumivex-cli writes for the same picture and command.
# Then starts it again with a PNG named on its command line.
#
#   e2e_open_process_save.sh BIN_DIR TESTDATA_DIR
#
# Exits 77 (skipped) when Xvfb or xdotool is not installed.
set -euo pipefail

bin=$(cd "$1" && pwd)
testdata=$(cd "$2" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
x_session_require 77 Xvfb xdotool
x_session_logs=(lumivex)

# has_keyboard WINDOW: WINDOW holds the X input focus. Without a window manager nobody but the
# program itself gives the keyboard back when one of its modal windows closes.
has_keyboard() {
    [ "$(xdotool getwindowfocus)" = "$1" ]
}

x_session_start_xvfb
unset QT_QPA_PLATFORM

# The folder: a JPEG first, then a BMP, both writable (no read-only notice).
mkdir "$work/pictures"
"$bin/lumivex-cli" "$testdata/bmpsuite/g/rgb24.bmp" "$work/pictures/a.jpg"
cat "$testdata/bmpsuite/g/pal8.bmp" >"$work/pictures/b.bmp"

(cd "$work/pictures" && exec "$bin/lumivex") >"$work/lumivex.log" 2>&1 &
app=$!
x_session_track $app

main=$(window '^Lumivex$')
keys "$main" alt+f o
dialog=$(window '^选择图像文件$')
# The dialog has selected and loaded the first file by itself; Enter presses OK.
keys "$dialog" Return
wait_for "caption naming a.jpg" 15 xdotool search --onlyvisible --name '^Lumivex-a\.jpg$'

# The next showing offers b.bmp. Tab from the file list to Cancel (past the directory list, the
# drive box and OK) and press it with Enter: nothing is opened, and the selection steps back.
keys "$main" alt+f o
dialog=$(window '^选择图像文件$')
keys "$dialog" Tab Tab Tab Tab Return
wait_for "end of the cancelled showing" 15 bash -c "! xdotool search --onlyvisible --name '^选择图像文件$'"
xdotool search --onlyvisible --name '^Lumivex-a\.jpg$' >/dev/null || fail "Cancel changed the caption"

# The showing after offers b.bmp again; Enter in the file list presses OK, not Cancel.
keys "$main" alt+f o
dialog=$(window '^选择图像文件$')
keys "$dialog" Return
wait_for "caption naming b.bmp" 15 xdotool search --onlyvisible --name '^Lumivex-b\.bmp$'
wait_for "keyboard back in the main window after OK" 15 has_keyboard "$main"

# Recalling the image as opened shows that OK took b.bmp over into every buffer.
keys "$main" alt+p o
keys "$main" alt+p s
keys "$main" alt+f s
save=$(window '^另存为$')
xdotool windowfocus --sync "$save"
xdotool type --delay 30 out.bmp
xdotool key Return
wait_for "saved file" 15 test -s "$work/pictures/out.bmp"
wait_for "end of Save As" 15 bash -c "! xdotool search --onlyvisible --name '^另存为$'"
wait_for "keyboard back in the main window after Save As" 15 has_keyboard "$main"

keys "$main" alt+f x
wait_for "exit" 15 bash -c "! kill -0 $app"
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || fail "lumivex exited with status $status"

"$bin/lumivex-cli" "$work/pictures/b.bmp" "$work/expected.bmp" sobel
cmp "$work/expected.bmp" "$work/pictures/out.bmp" || fail "the saved picture differs from lumivex-cli's"
# A picture handed over on the command line, as a file manager's "Open with" does, in a format
# the dialog does not list: the window starts with it opened.
"$bin/lumivex-cli" "$work/pictures/b.bmp" "$work/pictures/c.png" invert
(cd "$work" && exec "$bin/lumivex" "$work/pictures/c.png") >"$work/lumivex.log" 2>&1 &
app=$!
x_session_track $app
main=$(window '^Lumivex-c\.png$')
keys "$main" alt+f x
wait_for "exit" 15 bash -c "! kill -0 $app"
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || fail "lumivex with a file exited with status $status"

echo "PASS: opened, processed and saved as lumivex-cli does; opened the file it was handed"
