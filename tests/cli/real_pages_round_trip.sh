#!/usr/bin/env bash
# Real pages, every mode: copies of the HTML documentation installed on this machine are
# processed with linkveil-cli --site, then undone with --site --undo, and must come back
# byte for byte, with no file left over (the redirect folder and rules files included).
#   real_pages_round_trip.sh LINKVEIL-CLI [DOC-FOLDER]
# Exits 77 (skipped) when the documentation is not installed (scripts/deps installs it).
set -euo pipefail
cli=$1
docs=${2:-/usr/share/doc/imagemagick-6-common/html}
min_pages=100
min_links=100

if [ ! -d "$docs" ] || [ -z "$(find -P "$docs" -type f -name '*.htm*' -print -quit)" ]; then
    echo "SKIP: no HTML documentation in $docs (scripts/deps installs imagemagick-6-doc)"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Pages only, as regular files: the documentation's own links (one leads to its folder
# itself) would otherwise be copied as loops.
mkdir "$work/original"
(cd "$docs" && find -P . -type f \( -name '*.htm' -o -name '*.html' -o -name '*.php' \) -print0 |
    xargs -0 cp --parents -t "$work/original")
pages=$(find "$work/original" -type f | wc -l)
echo "$pages pages copied from $docs"
# The documentation writes its sponsor button as a self-closed "<iframe .../>". Browsers take
# no "/>" for the end of an iframe: the rest of the page is the iframe's text, and so it is
# to linkveil-cli, which leaves the links there alone. The copies get the end tag, so that
# their links stay links, as their authors meant them.
find "$work/original" -type f -exec sed -i 's|\(<iframe[^>]*[^/>]\)/>|\1></iframe>|g' {} +
closed=$(grep -rl '</iframe>' "$work/original" | wc -l)
echo "$closed pages with an iframe end tag"
if ((pages < min_pages)); then
    echo "FAIL: fewer than $min_pages pages in $docs"
    exit 1
fi

failed=0
modes=("" "--short-links" "--sponsored" "--redirect-folder go" "--redirect-folder out"
    "--short-links --sponsored --redirect-folder go --redirect-rules")
for mode in "${modes[@]}"; do
    name=${mode:-default}
    rm -rf "$work/site"
    cp -a "$work/original" "$work/site"
    # shellcheck disable=SC2086 # the mode's words are options of their own
    summary=$("$cli" --site $mode "$work/site/")
    links=$(sed -n 's/^\([0-9]*\) updates* made$/\1/p' <<<"$summary")
    folder=()
    case $mode in *"--redirect-folder out"*) folder=(--redirect-folder out) ;; esac
    redirect_folder=$(sed -n 's/.*--redirect-folder \([^ ]*\).*/\1/p' <<<"$mode")
    redirects=0
    if [ -n "$redirect_folder" ]; then
        redirects=$(find "$work/site/$redirect_folder" -maxdepth 1 -name '*.html' 2>/dev/null | wc -l)
        if ((redirects == 0)); then
            echo "FAIL ($name): no redirect page was written"
            failed=1
        fi
    fi
    undone=$("$cli" --site --undo "${folder[@]}" "$work/site/")
    restored=$(sed -n 's/^\([0-9]*\) links* restored$/\1/p' <<<"$undone")
    echo "$name: $(head -n1 <<<"$summary"), ${links:-0} links rewritten, $redirects redirect pages, ${restored:-0} restored"
    if [ "${links:-0}" != "${restored:-0}" ]; then
        echo "FAIL ($name): $links links rewritten but $restored restored"
        failed=1
    fi
    if ((${links:-0} < min_links)); then
        echo "FAIL ($name): fewer than $min_links links rewritten"
        failed=1
    fi
    if ! diff -r "$work/original" "$work/site" >"$work/diff" 2>&1; then
        echo "FAIL ($name): the site differs after undo:"
        head -n 20 "$work/diff"
        failed=1
    fi
    again=$("$cli" --site --undo "${folder[@]}" "$work/site/")
    if [ "$(tail -n1 <<<"$again")" != "No links restored" ]; then
        echo "FAIL ($name): a second undo said: $again"
        failed=1
    fi
done
exit $failed
