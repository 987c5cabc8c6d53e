#!/usr/bin/env bash
# What a browser itself shows for a link of a page processed by the real linkveil-cli: the
# fixture's first link, hovered with the X pointer in a browser window, photographed, and
# compared with the same link in an unprocessed copy of the page.
# Usage: status_bubble_test.sh [--context-menu] <linkveil-cli> <folder for the screenshots>
#            <chromium|firefox> <name> <expected hover address> <same|different>
#            [linkveil-cli options...]
# An expected hover address without "://" is relative to the page (a redirect page beside it).
# "same": the bubble must look exactly as it does over the unprocessed link; "different": not.
# --context-menu: the browser's context menu is opened over the link with a real right click
# and dismissed with Escape first, so the hover address is the one shown after it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
menu=()
if [ "${1:-}" = --context-menu ]; then
    menu=(--context-menu)
    shift
fi
cli=$1 shots=$2 browser=$3 name=$4 hover=$5 bubble=$6
shift 6
mkdir -p "$shots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mkdir -p "$work/processed" "$work/plain"
sed 's|{{SHOP}}|https://shop.example|g' "$here/fixtures/shop-links.html" >"$work/plain/index.html"
cp "$work/plain/index.html" "$work/processed/index.html"
"$cli" "$@" "$work/processed/index.html" >/dev/null || fail "linkveil-cli $* exited with $?"
cmp -s "$work/plain/index.html" "$work/processed/index.html" && fail "linkveil-cli $* changed nothing"

shot="$shots/status-bubble-$browser-$name.png"
status=0
"$here/status-bubble.sh" --browser "$browser" --link '#double' --same-as "$work/plain/index.html" \
    ${menu[@]+"${menu[@]}"} "$work/processed/index.html" "$shot" >"$work/report.json" || status=$?
cat "$work/report.json"
[ "$status" -ne 77 ] || exit 77
[ "$status" -eq 0 ] || fail "no status bubble appeared over the link (screen in $shot)"

# The report's fields, checked with the Node.js the measurement ran on.
node - "$work/report.json" "$hover" "$bubble" "${#menu[@]}" <<'JS' || fail "see above; the screen is in $shot"
const [file, hover, bubble, menu] = process.argv.slice(2);
const report = JSON.parse(require('fs').readFileSync(file, 'utf8'));
const problems = [];
const expected = hover.includes('://') ? hover : new URL(hover, report.page).href;
if (report.hover !== expected)
    problems.push(`the hovered link's address is ${report.hover}, expected ${expected}`);
if (!report.other?.bubbleAppeared)
    problems.push('no bubble appeared over the unprocessed link');
if (report.sameBubble !== (bubble === 'same'))
    problems.push(`the bubble looks ${report.sameBubble ? 'the same as' : 'different from'} the unprocessed link's, expected ${bubble}`);
const m = report.contextMenu;
if (menu !== '0' && !(m?.eventFired && m.menuShown && m.closed))
    problems.push(`the context menu did not open and close over the link: ${JSON.stringify(m)}`);
for (const p of problems)
    console.error(`FAIL: ${p}`);
process.exit(problems.length ? 1 : 0);
JS
echo "PASS: $browser's status bubble over the link, $bubble as unprocessed; screenshot $shot"
