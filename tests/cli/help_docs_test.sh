#!/usr/bin/env bash
# linkveil-cli --help, its manual page as man shows it and the command-line guide say the
# same, so that they cannot drift apart as options are added:
# - every option --help lists starts an entry of its own in the rendered page's OPTIONS (a
#   missing .TP runs it into the entry before) and is described in the guide;
# - the exit statuses of --help are in the guide word for word, and in the page's EXIT
#   STATUS in the same words;
# - no line of the page's EXAMPLES is wider than 80 columns, and neither page keeps a
#   @PLACEHOLDER@ the build should have filled in.
# Usage: help_docs_test.sh <linkveil-cli> <folder of the built manual pages> <docs/cli.md>
set -euo pipefail
cli=$1
man_folder=$2
guide=$3
export LC_ALL=C.UTF-8 MANWIDTH=80

if ! command -v man >/dev/null; then
    echo "SKIP: man is not installed (scripts/deps installs man-db)"
    exit 77
fi

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

help=$("$cli" --help)
# The entry of each option, as --help writes it ("--max-items N", "-h, --help").
mapfile -t entries < <(sed -n 's/^  \(-[^ ]*\( [A-Z][A-Z]*\)\{0,1\}\(, --[a-z-]*\)\{0,1\}\)  .*/\1/p' <<<"$help")
if ((${#entries[@]} == 0)); then
    echo "FAIL: no options found in linkveil-cli --help" >&2
    exit 1
fi

rendered=$(man -l "$man_folder/linkveil-cli.1" 2>&1)
# One section of the rendered page: from its heading to the next heading.
section() {
    awk -v name="$1" '/^[A-Z]/ { inside = ($0 == name); next } inside' <<<"$rendered"
}
options=$(section OPTIONS)
for entry in "${entries[@]}"; do
    # An entry's tag stands at the page's first indent, alone or before its text.
    grep -qE -- "^       ${entry}( |\$)" <<<"$options" || fail "the manual page has no entry of its own for $entry"
    option=${entry##*, }
    option=${option%% *}
    grep -qF -- "\`$option" "$guide" || fail "the guide does not describe $option"
done

while IFS= read -r line; do
    ((${#line} <= 80)) || fail "a line of EXAMPLES is ${#line} columns wide: $line"
done < <(section EXAMPLES)

for page in linkveil.1 linkveil-cli.1; do
    left=$(grep -oE '@[A-Za-z_]+@' "$man_folder/$page" || true)
    [ -z "$left" ] || fail "$page keeps $left"
done

# The exit statuses: --help's block stands in the guide as it is, and the page says the
# same words (man fills and justifies lines, so only the words are compared).
statuses=$(sed -n '/^Exit status/,/^$/p' <<<"$help" | sed '/^$/d')
[ -n "$statuses" ] || fail "linkveil-cli --help has no exit statuses"
grep -qF -- "$(head -n 1 <<<"$statuses")" "$guide" && awk -v want="$statuses" '
    { text = text $0 "\n" } END { exit index(text, want "\n") == 0 }' "$guide" ||
    fail "the guide does not hold --help's exit statuses as they are"
words() { tr -s ' \n' '  ' | sed 's/^ //; s/ $//'; }
help_words=$(sed '1s/^Exit status, for/For/' <<<"$statuses" | words)
page_words=$(section 'EXIT STATUS' | words)
[ "$help_words" = "$page_words" ] || fail "the manual page's exit statuses differ from --help's:
  --help: $help_words
  page:   $page_words"

# The undo summary's words are the program's own in both.
rendered_words=$(words <<<"$rendered")
for text in "links restored" "1 link restored" "No links restored" "would be restored"; do
    grep -qF -- "$text" <<<"$rendered_words" || fail "the manual page does not give the summary \"$text\""
    grep -qF -- "$text" "$guide" || fail "the guide does not give the summary \"$text\""
done
((failures == 0)) || exit 1
echo "options in --help, the manual page and the guide: ${entries[*]}"
