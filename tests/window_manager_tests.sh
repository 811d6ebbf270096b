#!/usr/bin/env bash
# Runs the window tests that need a window manager (window_manager_test.cpp) in a private X
# server (Xvfb) under openbox, both started here.
#
#   window_manager_tests.sh TEST_PROGRAM [QTEST_ARGS...]
#
# Exits 77 (skipped) when Xvfb, openbox or xprop is not installed.
set -euo pipefail

program=$1
shift
for tool in Xvfb openbox xprop; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d)
xvfb=
wm=
finish() {
    set +e
    for pid in $wm $xvfb; do
        kill "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 1' INT TERM

fail() {
    echo "FAIL: $*" >&2
    [ -s "$work/openbox.log" ] && sed 's/^/openbox: /' "$work/openbox.log" >&2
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

# Xvfb picks a free display itself and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
wait_for "X server" 15 test -s "$work/display"
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"

# openbox with its own default settings, whatever the tester's are.
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data
export DBUS_SESSION_BUS_ADDRESS=disabled:
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
# An EWMH window manager announces itself on the root window once it manages the screen.
wait_for "window manager" 15 bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"

export QT_QPA_PLATFORM=xcb
# Under AddressSanitizer: libxkbcommon-x11 strndup()s keymap names out of X replies that are
# not NUL-terminated; strict string checks flag that bounded read inside the system library.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
"$program" "$@"
