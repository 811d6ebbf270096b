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
for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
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

# has_keyboard WINDOW: WINDOW holds the X input focus. Without a window manager nobody but the
# program itself gives the keyboard back when one of its modal windows closes.
has_keyboard() {
    [ "$(xdotool getwindowfocus)" = "$1" ]
}

# keys WINDOW KEY...: focuses WINDOW, then types the keys.
keys() {
    local id=$1
    shift
    xdotool windowfocus --sync "$id"
    xdotool key --delay 60 "$@"
}

# Xvfb picks a free display itself and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
wait_for "X server" 15 test -s "$work/display"
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
unset QT_QPA_PLATFORM
# A private X server, and no desktop session: Qt must not talk to the tester's session bus
# (which also leaves libdbus holding a read buffer at exit that LeakSanitizer reports).
export DBUS_SESSION_BUS_ADDRESS=disabled:
# Under AddressSanitizer: libxkbcommon-x11 strndup()s keymap names out of X replies that are
# not NUL-terminated; strict string checks flag that bounded read inside the system library
# while Qt connects to the X server. The rest of the sanitizer options stay as given.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi

# The folder: a JPEG first, then a BMP, both writable (no read-only notice).
mkdir "$work/pictures"
"$bin/lumivex-cli" "$testdata/bmpsuite/g/rgb24.bmp" "$work/pictures/a.jpg"
cat "$testdata/bmpsuite/g/pal8.bmp" >"$work/pictures/b.bmp"

(cd "$work/pictures" && exec "$bin/lumivex") >"$work/lumivex.log" 2>&1 &
app=$!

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
app=
[ "$status" -eq 0 ] || fail "lumivex exited with status $status"

"$bin/lumivex-cli" "$work/pictures/b.bmp" "$work/expected.bmp" sobel
cmp "$work/expected.bmp" "$work/pictures/out.bmp" || fail "the saved picture differs from lumivex-cli's"
# A picture handed over on the command line, as a file manager's "Open with" does, in a format
# the dialog does not list: the window starts with it opened.
"$bin/lumivex-cli" "$work/pictures/b.bmp" "$work/pictures/c.png" invert
(cd "$work" && exec "$bin/lumivex" "$work/pictures/c.png") >"$work/lumivex.log" 2>&1 &
app=$!
main=$(window '^Lumivex-c\.png$')
keys "$main" alt+f x
wait_for "exit" 15 bash -c "! kill -0 $app"
status=0
wait "$app" || status=$?
app=
[ "$status" -eq 0 ] || fail "lumivex with a file exited with status $status"

echo "PASS: opened, processed and saved as lumivex-cli does; opened the file it was handed"
