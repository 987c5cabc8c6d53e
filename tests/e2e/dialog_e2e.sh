#!/usr/bin/env bash
# The real linkveil on its own X server: accept the terms, press Update on a page chosen in
# the settings, check the page on disk and the summary box, and keep screenshots.
# Usage: dialog_e2e.sh <linkveil program> <folder for the screenshots>
set -euo pipefail
program=$1
shots=$2
failure_shot=e2e-failure.png
# shellcheck source=x11.sh
source "$(dirname "$0")/x11.sh"

start_x_server

# A fresh user: no settings except the page to process, one page with two affiliate links.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/Quorvane Software" "$work/site"
chmod 700 "$XDG_RUNTIME_DIR"
page="$work/site/index.html"
cat >"$page" <<'HTML'
<html><body>
<a href="http://www.example.com/product?aff=42">Product</a>
<a href="http://shop.example.org/item.php?id=7&ref=9">Item</a>
<a href="about.html">About</a>
</body></html>
HTML
settings="$XDG_CONFIG_HOME/Quorvane Software/Linkveil.conf"
printf '[LU]\nFileName=%s\nWholeSite=0\n' "$page" >"$settings"

QT_QPA_PLATFORM=xcb "$program" >"$work/linkveil.log" 2>&1 &
app_pid=$!

visible_count() { xdotool search --onlyvisible --name '^Linkveil$' 2>/dev/null | wc -l; }
has_windows() { [ "$(visible_count)" -eq "$1" ]; }
window_width() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p'; }

# 1. The terms box comes first, before any main window.
wait_for "the terms box" has_windows 1
terms=$(xdotool search --onlyvisible --name '^Linkveil$' | head -1)
import -window root "$shots/e2e-terms.png"
grep -q 'Terms' "$settings" && fail "terms stored before they were answered"
# What the box asks of the window manager (_MOTIF_WM_HINTS: flags, functions, ...): only
# moving. Minimizing it would leave no window, and a close box would do nothing.
hints=$(xprop -id "$terms" _MOTIF_WM_HINTS | sed -n 's/.* = //p')
flags=$(echo "$hints" | cut -d, -f1)
functions=$(echo "$hints" | cut -d, -f2)
((flags & 0x1)) || fail "the terms box leaves its functions to the window manager ($hints)"
((functions & 0x8)) && fail "the terms box can be minimized ($hints)"
((functions & 0x20)) && fail "the terms box has a close box ($hints)"
xdotool windowfocus --sync "$terms"
xdotool key y
terms_stored() { grep -q '^Terms=1$' "$settings"; }
wait_for "Terms=1 in the settings" terms_stored

# 2. The main dialog, with the focus on Help.
main_shown() { has_windows 1 && [ "$(xdotool search --onlyvisible --name '^Linkveil$' | head -1)" != "$terms" ]; }
wait_for "the main dialog" main_shown
main=$(xdotool search --onlyvisible --name '^Linkveil$' | head -1)
# The first paint, for the picture only: neither xdotool nor the file system can tell when
# it is done; what follows needs the window mapped, and it is.
sleep 0.5
import -window "$main" "$shots/e2e-main.png"

# 3. Tab from Help past Select File and the check box to Update, and press it.
xdotool windowfocus --sync "$main"
xdotool key Tab Tab Tab space
wait_for "the summary box" has_windows 2
sleep 0.3 # its first paint, for the picture only (as above)
import -window root "$shots/e2e-summary.png"
summary=$(xdotool search --onlyvisible --name '^Linkveil$' | grep -v "^$main\$" | head -1)
[ "$(window_width "$summary")" -lt "$(window_width "$main")" ] || fail "the second window is not a message box"

grep -q 'onMouseOver' "$page" || fail "the page was not rewritten"
[ "$(grep -c 'onMouseOver' "$page")" -eq 2 ] || fail "expected two rewritten links"
grep -q '<a href="about.html">About</a>' "$page" || fail "the plain link changed"
grep -q '^WholeSite=0$' "$settings" || fail "WholeSite was not stored as 0"

# 4. OK on the summary, Escape on the dialog: the program ends by itself.
xdotool windowfocus --sync "$summary"
xdotool key Return
wait_for "the summary box to close" has_windows 1
xdotool windowfocus --sync "$main"
xdotool key Escape
exited() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_for "linkveil to end" exited
wait "$app_pid" || fail "linkveil exited with status $?"
app_pid=""

echo "PASS: page rewritten, summary shown, screenshots in $shots"
