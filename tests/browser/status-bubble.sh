#!/usr/bin/env bash
# Photographs the address a browser shows for a hovered link: starts its own X server, opens
# PAGE (served from its folder on 127.0.0.1) in a real browser window, moves the X pointer over
# the link and captures the screen into OUT.png. The status bubble is at the bottom left.
# Usage: status-bubble.sh [--browser chromium|firefox] [--link SELECTOR] [--pref NAME=VALUE]...
#                         [--same-as OTHER-PAGE] PAGE OUT.png
# Prints the measurement as JSON (see status-bubble.mjs). Exit status 77: a tool is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${*: -1}
# x11.sh: the X server, fail and wait_for; it saves the screen to $shots/$failure_shot on failure.
shots=$(dirname "$out")
failure_shot=status-bubble-failure.png
# shellcheck source=../e2e/x11.sh
source "$here/../e2e/x11.sh"

if ! command -v node >/dev/null; then
    echo "SKIP: node is not installed (scripts/deps installs it)"
    exit 77
fi
if [ ! -d "$here/node_modules/puppeteer-core" ]; then
    echo "SKIP: puppeteer-core is not installed in tests/browser/node_modules (scripts/deps installs it)"
    exit 77
fi

start_x_server
status=0
node "$here/status-bubble.mjs" "$@" || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || fail "status-bubble.mjs exited with $status"
exit "$status"
