#!/usr/bin/env bash
# Fails when mandoc has anything to say, at warning level or above, about a manual page in doc/.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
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
[ $status -eq 0 ] && echo "mandoc finds nothing to say about ${pages[*]##*/}"
exit $status
