#!/usr/bin/env bash
# The branding block in the built program, end to end: copies of the real linkveil are
# filled the way an outside branding tool fills them, run on their own X server with a
# stand-in xdg-open that records what it is given, and their banners and Help are clicked.
# Usage: banner_e2e.sh <linkveil program> <folder for the screenshots>
set -euo pipefail
program=$1
shots=$2
failure_shot=banner-failure.png
# shellcheck source=x11.sh
source "$(dirname "$0")/x11.sh"

readonly marker='kqgda[iv164pzzmhqtkd27061c5148qhgwxvaj51pkylo6ufbxmevz2c7021'
readonly default_link='http://www.quorvane.example/linkveil/'
readonly pattern_link='http://www.ambergate.example/affiliates/t.php?rid='

# --- The block in the program file -------------------------------------------------------

# Byte offsets of every copy of the marker in a file.
marker_offsets() { grep -obUa -F "$marker" "$1" | cut -d: -f1; }

offsets=$(marker_offsets "$program")
[ "$(echo "$offsets" | wc -l)" -eq 2 ] || fail "expected the marker twice (block and trailer), found: $offsets"
block=$(echo "$offsets" | head -1)
trailer=$(echo "$offsets" | tail -1)
[ $((trailer - block)) -eq 1060 ] || fail "the trailer is not 1060 bytes after the block start"
# Unbranded: zeros in every field, and four zeros after the trailing marker.
cmp -s -n 1000 -i "$((block + 60)):0" "$program" /dev/zero || fail "the block's fields are not all zero"
cmp -s -n 4 -i "$((trailer + 60)):0" "$program" /dev/zero || fail "the trailer does not end in four zero bytes"
echo "block at offset $block, trailer at $trailer"

# Writes bytes (given as printf escapes) into a copy at an offset from the block's start.
poke() {
    local file=$1 offset=$2 bytes=$3
    # shellcheck disable=SC2059
    printf "$bytes" | dd of="$file" bs=1 seek="$((block + offset))" conv=notrunc status=none
}

# A copy of the program, branded by the given function.
branded_copy() {
    local name=$1
    shift
    local copy="$work/$name/linkveil"
    mkdir -p "$work/$name"
    cp "$program" "$copy"
    "$@" "$copy"
    [ "$(marker_offsets "$copy" | head -1)" = "$block" ] || fail "branding moved the block"
    echo "$copy"
}

no_branding() { :; }
with_partner_id() { poke "$1" 64 '\x39\x30\x00\x00'; }          # 12345, little-endian
with_negative_id() { poke "$1" 64 '\xf9\xff\xff\xff'; }         # -7
with_address() { poke "$1" 260 'www.reseller.example/join?ref=5&src=linkveil\0'; }
with_maker_flag() { with_address "$1"; with_partner_id "$1"; poke "$1" 60 '\x01\x00\x00\x00'; }
# Pseudo-random bytes from a fixed seed, the same in every run; with "nonzero", never a zero.
random_bytes() {
    local count=$1 x=$2 kind=${3:-any} out="" byte i
    for ((i = 0; i < count; i++)); do
        x=$(((x * 1103515245 + 12345) & 0x7fffffff))
        byte=$(((x >> 16) & 255))
        [ "$kind" = nonzero ] && byte=$((byte % 255 + 1))
        printf -v byte '\\%03o' "$byte"
        out+=$byte
    done
    # shellcheck disable=SC2059
    printf "$out"
}
# Every field after the marker random: the maker flag is all but surely set.
with_random_fields() { random_bytes 1000 20240611 | dd of="$1" bs=1 seek="$((block + 60))" conv=notrunc status=none; }
# Random fields, the flag clear, and an address that fills its field without a zero.
with_random_address() {
    with_random_fields "$1"
    poke "$1" 60 '\x00\x00\x00\x00'
    random_bytes 800 77 nonzero | dd of="$1" bs=1 seek="$((block + 260))" conv=notrunc status=none
}

# --- Running a copy ----------------------------------------------------------------------

start_x_server -noreset

# The stand-in opener: records its arguments, one per line, and succeeds. Each call's
# record is added whole, in one write, so a record that can be read is complete.
mkdir -p "$work/opener" "$work/no-opener"
cat >"$work/opener/xdg-open" <<'SH'
#!/bin/sh
PATH=/usr/bin:/bin # its own, not the one the program was given
for argument in "$@"; do printf '%s\n' "$argument" >>"$OPENER_LOG.$$"; done
cat "$OPENER_LOG.$$" >>"$OPENER_LOG" && rm "$OPENER_LOG.$$"
SH
chmod +x "$work/opener/xdg-open"

visible() { xdotool search --onlyvisible --name '^Linkveil$' 2>/dev/null || true; }
has_windows() { [ "$(visible | wc -l)" -eq "$1" ]; }
opener_called() { [ -s "$OPENER_LOG" ]; }
exited() { ! kill -0 "$app_pid" 2>/dev/null; }

# Starts a copy as a fresh user who accepted the terms long ago; PATH is given so that only
# the stand-in (or no opener at all) can be found.
start() {
    local copy=$1 path=$2 run
    run=$(dirname "$copy")
    export HOME="$run/home" XDG_CONFIG_HOME="$run/config" XDG_RUNTIME_DIR="$run/runtime"
    export OPENER_LOG="$run/opened"
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/Quorvane Software"
    chmod 700 "$XDG_RUNTIME_DIR"
    printf '[LU]\nTerms=1\n' >"$XDG_CONFIG_HOME/Quorvane Software/Linkveil.conf"
    env -u BROWSER -u DEFAULT_BROWSER -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION \
        -u GNOME_DESKTOP_SESSION_ID PATH="$path" QT_QPA_PLATFORM=xcb "$copy" >"$work/linkveil.log" 2>&1 &
    app_pid=$!
    # Visible is what the clicks need: the window is mapped where xdotool sees it.
    wait_for "the main dialog" has_windows 1
    main=$(visible | head -1)
}

# Clicks a point of the main dialog given from its left and from its top (or, negative,
# from its bottom).
click_at() {
    local x=$1 y=$2 height
    height=$(xdotool getwindowgeometry "$main" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
    [ "$y" -lt 0 ] && y=$((height + y))
    xdotool mousemove --window "$main" "$x" "$y" click 1
}
click_top_banner() { click_at 150 40; }
click_bottom_banner() { click_at 150 -20; }

stop() {
    xdotool windowfocus --sync "$main"
    xdotool key Escape
    wait_for "linkveil to end" exited
    wait "$app_pid" || fail "linkveil exited with status $?"
    app_pid=""
}

# The one address the opener was given.
expect_opened() {
    local expected=$1 what=$2
    wait_for "the opener ($what)" opener_called
    local got
    got=$(cat "$OPENER_LOG")
    [ "$got" = "$expected" ] || fail "$what: opened '$got', expected '$expected'"
    # A box that came later still would block the dialog: the Escape of stop(), which
    # follows, would not end the program then.
    has_windows 1 || fail "$what: a message box appeared"
    echo "ok: $what opened $got"
}

# --- Banner clicks -----------------------------------------------------------------------

run_banner_case() {
    local name=$1 brand=$2 banner=$3 expected=$4
    local copy
    copy=$(branded_copy "$name" "$brand")
    start "$copy" "$work/opener"
    "$banner"
    expect_opened "$expected" "$name"
    stop
}

run_banner_case unbranded no_branding click_top_banner "$default_link"
run_banner_case partner-id with_partner_id click_bottom_banner "${pattern_link}12345"
run_banner_case negative-id with_negative_id click_top_banner "${pattern_link}-7"
run_banner_case address with_address click_bottom_banner "www.reseller.example/join?ref=5&src=linkveil"
run_banner_case maker-flag with_maker_flag click_top_banner "$default_link"

# --- Help, then Cancel, in a branded copy --------------------------------------------------

copy=$(branded_copy help with_address)
start "$copy" "$work/opener"
xdotool windowfocus --sync "$main"
xdotool key space # the focus starts on Help
page="$XDG_RUNTIME_DIR/temp_linkveil_help.html"
picture="$XDG_RUNTIME_DIR/temp_linkveil_gif.gif"
expect_opened "file://$page" "Help"
[ -f "$picture" ] || fail "the help picture was not written"
[ "$(head -c 6 "$picture")" = "GIF89a" ] || fail "the help picture is no GIF89a"
escaped='www.reseller.example/join?ref=5&amp;src=linkveil'
[ "$(grep -c -F "HREF=\"$escaped\"" "$page")" -eq 3 ] || fail "the page does not link to the partner three times"
stop
[ ! -e "$page" ] && [ ! -e "$picture" ] || fail "Cancel left the help files"
echo "ok: Help wrote and opened the page; Escape deleted both files"

# --- No opener at all: the error box -----------------------------------------------------

copy=$(branded_copy no-opener with_partner_id)
start "$copy" "$work/no-opener"
click_top_banner
wait_for "the error box" has_windows 2
# Only the picture waits for the box's first paint, which neither xdotool nor the file
# system can tell; the checks below need the box mapped, and it is.
sleep 0.3
import -window root "$shots/banner-no-browser.png"
box=$(visible | grep -v "^$main\$" | head -1)
window_height() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p'; }
[ "$(window_height "$box")" -lt "$(window_height "$main")" ] || fail "the second window is not a message box"
xdotool windowfocus --sync "$box"
xdotool key Return
wait_for "the error box to close" has_windows 1
[ ! -e "$OPENER_LOG" ] || fail "something was opened without an opener"
stop
echo "ok: without an opener the error box appeared and the dialog stayed"

# --- An opener that starts but finds no browser: its exit status brings the same box -----

mkdir -p "$work/failing-opener"
cat >"$work/failing-opener/xdg-open" <<'SH'
#!/bin/sh
PATH=/usr/bin:/bin # its own, not the one the program was given
for argument in "$@"; do printf '%s\n' "$argument" >>"$OPENER_LOG.$$"; done
cat "$OPENER_LOG.$$" >>"$OPENER_LOG" && rm "$OPENER_LOG.$$"
exit 3
SH
chmod +x "$work/failing-opener/xdg-open"
copy=$(branded_copy failing-opener with_partner_id)
start "$copy" "$work/failing-opener"
click_top_banner
wait_for "the error box" has_windows 2
[ "$(cat "$OPENER_LOG")" = "${pattern_link}12345" ] || fail "the failing opener was not given the partner link"
box=$(visible | grep -v "^$main\$" | head -1)
xdotool windowfocus --sync "$box"
xdotool key Return
wait_for "the error box to close" has_windows 1
stop
echo "ok: an opener that failed brought the error box and the dialog stayed"

# --- Blocks full of random bytes ----------------------------------------------------------

run_banner_case random-fields with_random_fields click_top_banner "$default_link"

copy=$(branded_copy random-address with_random_address)
start "$copy" "$work/opener"
click_top_banner
# Either the opener got the 800 bytes (encoded as an address) or the box says it could not
# open them; the program runs on either way.
# The stand-in succeeds, so a box comes only instead of the opener, never after it.
opened_or_box() { opener_called || has_windows 2; }
wait_for "the banner click to be handled" opened_or_box
if has_windows 2; then
    echo "random address: the error box appeared"
    box=$(visible | grep -v "^$main\$" | head -1)
    xdotool windowfocus --sync "$box"
    xdotool key Return
    wait_for "the error box to close" has_windows 1
fi
opener_called && echo "random address: the opener got $(head -c 60 "$OPENER_LOG")..."
kill -0 "$app_pid" 2>/dev/null || fail "linkveil ended after a click with a random block"
stop
echo "ok: a block of random bytes gave a working program"

echo "PASS: branding block, banners, Help and Cancel in the built program; screenshots in $shots"
