#!/usr/bin/env bash
# Fails when mandoc has anything to say, at warning level or above, about a manual page in doc/,
# or when the pages' .TH lines disagree: every page bears one date, and, given a VERSION, each
# names its program at that version ("labeldesk-csv 1.0").
#   scripts/check-manuals.sh [ROOT [VERSION]]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
version=${2:-}
if ! command -v mandoc >/dev/null; then
    echo "mandoc is missing (scripts/install-deps.sh --tests installs it)"
    exit 1
fi
shopt -s nullglob
pages=("$root"/doc/*.1)
if [ ${#pages[@]} -eq 0 ]; then
    echo "no manual pages in $root/doc"
    exit 1
fi
status=0
for page in "${pages[@]}"; do
    # mandoc's own status only rises for errors; a warning alone is shown and must fail too.
    said=$(mandoc -Tlint -W warning "$page" 2>&1) || true
    if [ -n "$said" ]; then
        echo "$said"
        status=1
    fi
done

# .TH TITLE SECTION DATE SOURCE MANUAL, read as roff reads its arguments: words, or quoted text.
dates=()
for page in "${pages[@]}"; do
    name=$(basename "$page" .1)
    th=$(grep -m1 '^\.TH ' "$page" || true)
    mapfile -t fields < <(xargs printf '%s\n' <<<"${th#.TH }" 2>/dev/null || true)
    if [ ${#fields[@]} -lt 4 ]; then
        echo "${page##*/}: no .TH line with a date and a source: '$th'"
        status=1
        continue
    fi
    dates+=("${fields[2]}  ${page##*/}")
    if [ -n "$version" ] && [ "${fields[3]}" != "$name $version" ]; then
        echo "${page##*/}: .TH names '${fields[3]}', not '$name $version'"
        status=1
    fi
done
if [ "$(printf '%s\n' "${dates[@]}" | cut -d' ' -f1 | sort -u | wc -l)" -gt 1 ]; then
    echo "the manual pages bear different dates:"
    printf '  %s\n' "${dates[@]}"
    status=1
fi
[ $status -eq 0 ] && echo "mandoc finds nothing to say about ${pages[*]##*/}, and they agree"
exit $status
