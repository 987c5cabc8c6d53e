# Shared by the end-to-end scripts: sourced after they set program, shots and
# failure_shot. Checks the tools, makes a work folder that goes away on exit, and
# offers fail, wait_for and start_x_server.

for tool in Xvfb xdotool import xdpyinfo; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/deps installs it)"
        exit 77
    fi
done
mkdir -p "$shots"

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -n "${DISPLAY:-}" ] && import -window root "$shots/$failure_shot" 2>/dev/null || true
    [ -f "$work/linkveil.log" ] && sed 's/^/  linkveil: /' "$work/linkveil.log" >&2
    exit 1
}

# Polls a condition for up to a minute; the bound only keeps a broken run from hanging,
# and is generous because a loaded machine can take long to show a window.
wait_for() {
    local what=$1
    shift
    for _ in $(seq 1 600); do
        if "$@"; then return 0; fi
        sleep 0.1
    done
    fail "timed out waiting for $what"
}

# Starts a private X server and points DISPLAY at it; Xvfb picks a free display itself
# and writes its number to fd 3. Extra arguments go to Xvfb.
start_x_server() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp "$@" 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    wait_for "the X server" grep -qs '[0-9]' "$work/display"
    export DISPLAY=":$(tr -dc '0-9' <"$work/display")"
    wait_for "the X server to answer" xdpyinfo >/dev/null 2>&1
}
