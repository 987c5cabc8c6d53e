#!/usr/bin/env bash
# The real linkveil on its own X server, started with a page on its command line: accept
# the terms, choose short links in Options through the context menu, press Update on that
# page, check the page on disk and the summary box, answer No to Undo changes (its menu
# opened with Shift+F10), open About with the Menu key, and keep screenshots.
# Usage: dialog_e2e.sh <linkveil program> <folder for the screenshots>
set -euo pipefail
program=$1
shots=$2
failure_shot=e2e-failure.png
# shellcheck source=x11.sh
source "$(dirname "$0")/x11.sh"

start_x_server

# A fresh user: no settings except the page of an earlier Update, and one page with two
# affiliate links, given on the command line.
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
printf '[LU]\nFileName=%s\nWholeSite=0\n' "$work/site/earlier.html" >"$settings"

QT_QPA_PLATFORM=xcb "$program" "$page" >"$work/linkveil.log" 2>&1 &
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
motif_hints() { xprop -id "$1" _MOTIF_WM_HINTS | sed -n 's/.* = //p'; }
hints=$(motif_hints "$terms")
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

# The section a stored value stands in ("[Options]"), empty when it is not stored.
section_of() { awk -v line="$1" '/^\[/ { section = $0 } $0 == line { print section }' "$settings"; }
named_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
options_shown() { [ -n "$(named_window '^Linkveil Options$')" ]; }
options_closed() { ! options_shown; }

# Opens the context menu and picks its entry number $1 with the keyboard. The menu opens
# with a right click on a blank part of the dialog (between the top banner and the frame),
# or with the key $3 (shift+F10, Menu).
pick_from_context_menu() {
    local entry=$1 screenshot=${2:-} key=${3:-} keys=()
    xdotool windowfocus --sync "$main"
    if [ -n "$key" ]; then
        xdotool key "$key"
    else
        xdotool mousemove --window "$main" 16 132 click 3
    fi
    sleep 0.5 # the menu's first paint
    [ -n "$screenshot" ] && import -window root "$shots/$screenshot"
    for ((i = 0; i < entry; i++)); do keys+=(Down); done
    xdotool key "${keys[@]}" Return
}

# 3. Options through the context menu: short links on, OK.
pick_from_context_menu 1 e2e-context-menu.png
wait_for "the Options dialog" options_shown
options=$(named_window '^Linkveil Options$')
xdotool windowfocus --sync "$options"
xdotool key space # the focus starts on the short links box
sleep 0.3
import -window "$options" "$shots/e2e-options.png"
xdotool key Return
wait_for "the Options dialog to close" options_closed
short_links_stored() { [ "$(section_of 'ShortLinks=1')" = "[Options]" ]; }
wait_for "ShortLinks=1 in the Options section" short_links_stored
for entry in ShortLinks Sponsored RedirectPages RedirectFolder RedirectRules; do
    [ "$(section_of "$(grep "^$entry=" "$settings")")" = "[Options]" ] || fail "$entry is not in [Options]"
done
grep -q '^Sponsored=0$' "$settings" || fail "Sponsored was not stored as off"
grep -q '^RedirectFolder=go$' "$settings" || fail "the redirect folder is not go"

# 4. Tab from Help past Select File and the check box to Update, and press it.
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
grep -qxF "FileName=$page" "$settings" || fail "Update did not run on the page given on the command line"
# Short links keep each full address in the tag. A program built without them runs the
# plain pass, and its page must then hold none.
if grep -qaF 'data-lv-href' "$program"; then
    [ "$(grep -c 'data-lv-href="http' "$page")" -eq 2 ] || fail "expected two short links"
    echo "ok: the page holds two short links"
else
    grep -q 'data-lv-href' "$page" && fail "short links in a page of a program without them"
    echo "note: this build has no short links yet: only the stored choice and the plain pass were checked"
fi

# 5. OK on the summary.
xdotool windowfocus --sync "$summary"
xdotool key Return
wait_for "the summary box to close" has_windows 1

# 6. Undo changes through the context menu, opened with Shift+F10: the question names the
# page; Enter is No and leaves the page and the settings as they are.
cp "$page" "$work/page-before-undo"
cp "$settings" "$work/settings-before-undo"
pick_from_context_menu 2 e2e-context-menu-keyboard.png shift+F10
wait_for "the undo question" has_windows 2
sleep 0.3
import -window root "$shots/e2e-undo-question.png"
question=$(xdotool search --onlyvisible --name '^Linkveil$' | grep -v "^$main\$" | head -1)
# A question, not a summary or an error of some other command: only questions have no close box.
functions=$(motif_hints "$question" | cut -d, -f2)
((functions & 0x20)) && fail "the box after Shift+F10 and Undo changes is not the undo question"
xdotool windowfocus --sync "$question"
xdotool key Return
wait_for "the undo question to close" has_windows 1
cmp -s "$page" "$work/page-before-undo" || fail "No to Undo changes changed the page"
cmp -s "$settings" "$work/settings-before-undo" || fail "No to Undo changes changed the settings"

# 7. About through the context menu, opened with the Menu key (past the separator).
about_shown() { [ -n "$(named_window '^About Linkveil$')" ]; }
about_closed() { ! about_shown; }
pick_from_context_menu 3 "" Menu
wait_for "the About box" about_shown
xdotool windowfocus --sync "$(named_window '^About Linkveil$')"
xdotool key Return
wait_for "the About box to close" about_closed

# 8. Escape on the dialog: the program ends by itself.
xdotool windowfocus --sync "$main"
xdotool key Escape
exited() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_for "linkveil to end" exited
wait "$app_pid" || fail "linkveil exited with status $?"
app_pid=""

echo "PASS: started with the page, short links chosen and stored, page rewritten, summary shown, undo declined (Shift+F10), About (Menu key), screenshots in $shots"
