#!/usr/bin/env bash
# linkveil-cli.exe under Wine against the Linux build of linkveil-cli on the same small site:
# the Windows program is given its paths with backslashes (relative, and absolute on drive
# Z:, Wine's view of the host's file system), and once with slashes, which Windows takes as
# backslashes. The pages must come out byte for byte alike,
# the printed lines alike (the Windows ones taken with LF for CR LF and / for \), and the
# exit statuses alike, also for a missing page and a read-only page.
# Usage: windows_parity_test.sh <linux linkveil-cli> <wine> <linkveil-cli.exe>
set -euo pipefail
native=$(readlink -f "$1")
wine=$2
exe=$(readlink -f "$3")

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
checks=0
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The site: pages with affiliate links in CR LF and LF text, a PHP page whose code holds an
# anchor, a page with bytes after a zero byte, a page without links, files that are no
# pages, a link to a page inside the site and one to a page outside it.
make_site() {
    local top=$1
    mkdir -p "$top/site/sub/deeper" "$top/elsewhere"
    printf '<html>\r\n<a href="http://shop.example/buy.php?id=1">Buy</a>\r\n<a href="about.htm">About</a>\r\n<A HREF="https://shop.example/item?x=2&y=3">Item</A>\r\n</html>\r\n' \
        >"$top/site/index.html"
    printf '<p>No links to rewrite.</p>\n' >"$top/site/about.htm"
    printf '<?php echo '"'"'<a href="go.php?id=1">Go</a>'"'"'; ?>\n<a href="http://shop.example/p.php?id=7">Shop</a>\n' \
        >"$top/site/sub/shop.php"
    printf '<a href="http://shop.example/x?a=1">x</a>\0binary <a href="y?z=1">tail</a>\377' \
        >"$top/site/sub/deeper/page.HTM"
    printf 'GIF89a' >"$top/site/logo.gif"
    printf '<a href="http://shop.example/t?id=1">not a page</a>\n' >"$top/site/notes.txt"
    printf '<a href="http://shop.example/v?id=1">victim</a>\n' >"$top/elsewhere/victim.htm"
    ln -s index.html "$top/site/again.htm"
    ln -s ../elsewhere/victim.htm "$top/site/out.htm"
}

# Runs one program in a folder; its output lines and exit status go to files named by $3.
run_native() { (cd "$1" && "$native" "${@:3}" >"$2.out" 2>"$2.err" && echo 0 >"$2.rc") || echo $? >"$2.rc"; }
run_windows() {
    (cd "$1" && "$wine" "$exe" "${@:3}" </dev/null >"$2.raw" 2>"$2.rawerr" && echo 0 >"$2.rc") || echo $? >"$2.rc"
}

# The Windows program's lines as the Linux one prints them: LF for CR LF, the site given by
# its absolute path (Z:\...\site) as the Linux run's relative one, / for \.
normalized() {
    PARITY_TOP="$windows_top\\" awk 'BEGIN { top = ENVIRON["PARITY_TOP"] }
    {
        sub(/\r$/, "")
        while ((at = index($0, top)) > 0)
            $0 = substr($0, 1, at - 1) substr($0, at + length(top))
        gsub(/\\/, "/")
        print
    }' "$1"
}

compare() {
    local name=$1 linux=$2 windows=$3
    checks=$((checks + 1))
    normalized "$windows.raw" >"$windows.out"
    normalized "$windows.rawerr" >"$windows.err"
    if ! cmp -s "$linux.rc" "$windows.rc"; then
        fail "$name: exit status $(cat "$linux.rc") on Linux, $(cat "$windows.rc") on Windows"
    fi
    if ! diff -u "$linux.out" "$windows.out" >&2; then
        fail "$name: standard output differs"
    fi
    if ! diff -u "$linux.err" "$windows.err" >&2; then
        fail "$name: standard error differs"
    fi
    # Every line ends in CR LF on Windows.
    if [ -s "$windows.raw" ] && grep -qv $'\r$' "$windows.raw"; then
        fail "$name: a line of the Windows output does not end in CR LF"
    fi
}

same_tree() {
    local name=$1
    checks=$((checks + 1))
    if ! diff -r --no-dereference "$work/linux/site" "$work/windows/site" >&2; then
        fail "$name: the sites differ after the runs"
    fi
    for top in linux windows; do
        if [ -n "$(find "$work/$top" -name '.*lv*' -print -quit)" ]; then
            fail "$name: a file of ours was left in the $top site"
        fi
    done
}

make_site "$work/linux"
make_site "$work/windows"
windows_top=Z:$(sed 's|/|\\|g' <<<"$work/windows")

steps=(
    "dry run of the site|--site --dry-run --verbose|site/index.html|site\\index.html"
    "site run|--site --verbose|site/index.html|site\\index.html"
    "site run again|--site|site/index.html|${windows_top}\\site\\index.html"
    "single page|--verbose|site/about.htm|${windows_top}\\site\\about.htm"
    "site folder given|--site --dry-run|site|site"
    "missing page|--verbose|site/gone.htm|site\\gone.htm"
    "missing site folder|--site|site/gone/index.html|site\\gone\\index.html"
    "folder without --site||site/sub|site\\sub"
    "page given with slashes|--site --dry-run --verbose|site/sub/shop.php|site/sub/shop.php"
)
for step in "${steps[@]}"; do
    IFS='|' read -r name options linux_page windows_page <<<"$step"
    read -ra words <<<"$options"
    run_native "$work/linux" "$work/linux-out" "${words[@]}" -- "$linux_page"
    run_windows "$work/windows" "$work/windows-out" "${words[@]}" -- "$windows_page"
    compare "$name" "$work/linux-out" "$work/windows-out"
    same_tree "$name"
done

# A read-only page: no write bit on Linux, which Wine shows as the read-only attribute.
printf '<a href="http://shop.example/ro?id=1">ro</a>\n' | tee "$work/linux/site/ro.htm" >"$work/windows/site/ro.htm"
chmod a-w "$work/linux/site/ro.htm" "$work/windows/site/ro.htm"
run_native "$work/linux" "$work/linux-out" -- site/ro.htm
run_windows "$work/windows" "$work/windows-out" -- 'site\ro.htm'
compare "read-only page" "$work/linux-out" "$work/windows-out"
same_tree "read-only page"
run_native "$work/linux" "$work/linux-out" --site site/index.html
run_windows "$work/windows" "$work/windows-out" --site 'site\index.html'
compare "site with a read-only page" "$work/linux-out" "$work/windows-out"
same_tree "site with a read-only page"

checks=$((checks + 1))
if ! cmp -s "$work/linux/elsewhere/victim.htm" "$work/windows/elsewhere/victim.htm" \
    || grep -q onMouseOver "$work/windows/elsewhere/victim.htm"; then
    fail "the page outside the site was written through its link"
fi

if ((failures > 0)); then
    echo "windows parity: $((checks - failures)) of $checks checks alike, $failures differ" >&2
    exit 1
fi
echo "windows parity: all $checks checks alike (pages, output, exit status)"
