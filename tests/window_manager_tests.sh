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
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
x_session_require 77 Xvfb openbox xprop
x_session_logs=(openbox)
x_session_start_xvfb

# openbox with its own default settings, whatever the tester's are.
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data
# An EWMH window manager announces itself on the root window once it manages the screen. When
# several X sessions start at once, openbox now and then fails to open a display that is
# ready ("Failed to open the display") and exits: it is started again, up to three times.
manages_screen() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
for attempt in 1 2 3; do
    openbox --sm-disable >>"$work/openbox.log" 2>&1 &
    wm=$!
    x_session_track $wm
    deadline=$((SECONDS + 15))
    until manages_screen || ! kill -0 "$wm" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; do
        sleep 0.05
    done
    manages_screen && break
    kill "$wm" 2>/dev/null || true
    wait "$wm" 2>/dev/null || true
done
manages_screen || fail "no window manager after three starts"
# The test holds the window manager back to show a window again before it has let go.
export LUMIVEX_WINDOW_MANAGER_PID=$wm

export QT_QPA_PLATFORM=xcb
"$program" "$@"
