# Sourced by the scripts that run Lumivex in a private X server (Xvfb): a scratch folder and the
# processes started, both removed at exit, and the helpers those scripts share.
#
#   x_session_require SKIP_STATUS TOOL...   exits with SKIP_STATUS when a tool is missing
#   x_session_start_xvfb [XVFB_ARGS...]     starts Xvfb on a free display and exports DISPLAY
#   x_session_track PID                     PID is ended at exit
#   fail MESSAGE                            prints MESSAGE and the logs in $x_session_logs; exit 1
#   wait_for WHAT SECONDS COMMAND...        polls COMMAND until it succeeds, else fails
#   window NAME_PATTERN                     the id of the visible window whose name matches
#   keys WINDOW KEY...                      focuses WINDOW, then types the keys
#
# $work is the scratch folder; $x_session_key_delay the milliseconds between keys (default 60).

work=$(mktemp -d)
x_session_pids=()
x_session_logs=()
x_session_key_delay=${x_session_key_delay:-60}

x_session_finish() {
    set +e
    local pid
    for pid in "${x_session_pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    rm -rf "$work"
}
trap x_session_finish EXIT
trap 'exit 1' INT TERM

x_session_track() {
    x_session_pids=("$1" "${x_session_pids[@]}")
}

x_session_require() {
    local status=$1 tool
    shift
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed"
            exit "$status"
        fi
    done
}

fail() {
    echo "FAIL: $*" >&2
    local log
    for log in "${x_session_logs[@]}"; do
        [ -s "$work/$log.log" ] && sed "s/^/$log: /" "$work/$log.log" >&2
    done
    if [ -n "${LUMIVEX_SHOT_ON_FAILURE:-}" ]; then
        import -window root "$LUMIVEX_SHOT_ON_FAILURE"
    fi
    exit 1
}

wait_for() {
    local what=$1 seconds=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || fail "no $what after $seconds s"
        sleep 0.05
    done
}

window() {
    wait_for "window \"$1\"" 15 xdotool search --onlyvisible --name "$1"
    xdotool search --onlyvisible --name "$1" | head -n 1
}

keys() {
    local id=$1
    shift
    xdotool windowfocus --sync "$id"
    xdotool key --delay "$x_session_key_delay" "$@"
}

# Xvfb picks a free display itself and writes its number once it accepts clients. A private
# X server and no desktop session: Qt must not talk to the tester's session bus (which also
# leaves libdbus holding a read buffer at exit that LeakSanitizer reports).
x_session_start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp "$@" 3>"$work/display" \
        2>"$work/xvfb.log" &
    x_session_track $!
    wait_for "X server" 15 test -s "$work/display"
    export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
    export DBUS_SESSION_BUS_ADDRESS=disabled:
    # Under AddressSanitizer: libxkbcommon-x11 strndup()s keymap names out of X replies that
    # are not NUL-terminated; strict string checks flag that bounded read inside the system
    # library while Qt connects to the X server. The rest of the sanitizer options stay as given.
    if [ -n "${ASAN_OPTIONS:-}" ]; then
        export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
    fi
}
