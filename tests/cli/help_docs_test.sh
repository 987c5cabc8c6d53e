#!/usr/bin/env bash
# Every option that linkveil-cli --help lists is described in its manual page and in the
# README, so the three cannot drift apart as options are added.
# Usage: help_docs_test.sh <linkveil-cli> <manual page source> <README.md>
set -euo pipefail
cli=$1
manual=$2
readme=$3

failures=0
options=$("$cli" --help | sed -n 's/^  \(-h, \)\{0,1\}\(--[a-z-]*\).*/\2/p')
if [ -z "$options" ]; then
    echo "FAIL: no options found in linkveil-cli --help" >&2
    exit 1
fi
# The manual page's source writes a dash as \-.
manual_text=$(sed 's/\\-/-/g' "$manual")
for option in $options; do
    grep -qF -- "$option" <<<"$manual_text" || {
        echo "FAIL: the manual page does not describe $option" >&2
        failures=$((failures + 1))
    }
    grep -qF -- "\`$option" "$readme" || {
        echo "FAIL: the README does not describe $option" >&2
        failures=$((failures + 1))
    }
done
# The undo summary's words are the program's own in both.
for text in "links restored" "1 link restored" "No links restored" "would be restored"; do
    grep -qF -- "$text" <<<"$manual_text" || {
        echo "FAIL: the manual page does not give the summary \"$text\"" >&2
        failures=$((failures + 1))
    }
    grep -qF -- "$text" "$readme" || {
        echo "FAIL: the README does not give the summary \"$text\"" >&2
        failures=$((failures + 1))
    }
done
((failures == 0)) || exit 1
echo "options in --help, the manual page and the README: $(echo $options)"
