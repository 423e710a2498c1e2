#!/usr/bin/env bash
# Fails where the README or doc/DEVELOPING.md no longer agrees with the tree: the README must open
# with the two commands users and CI run (and CI must run the second), every link must lead to a
# file or a heading, and the guide's table of folders must list each folder with the folders
# CMakeLists.txt lets it use.
#   scripts/check-docs.sh [SOURCE_DIR]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

# The README's first code block: its commands, one a line, with their comments dropped.
mapfile -t commands < <(awk '/^```/ { if (inside) exit; inside = 1; next }
                             inside { sub(/[[:space:]]*#.*/, ""); if ($0 != "") print }' README.md)
if [ "${commands[*]:-}" != "scripts/run.sh scripts/test.sh" ]; then
    fail "README.md does not open with scripts/run.sh and scripts/test.sh, but with: ${commands[*]:-nothing}"
fi
for command in "${commands[@]}"; do
    [ -x "$command" ] || fail "README.md's first command $command is not an executable script"
done
grep -qxF "scripts/test.sh" .ci/run || fail ".ci/run does not run scripts/test.sh, the README's test command"

# A heading's anchor as GitHub makes it: lower case, punctuation dropped, spaces as hyphens.
anchors() {
    sed -n 's/^#\{1,6\} \(.*\)/\1/p' "$1" | tr '[:upper:]' '[:lower:]' |
        sed 's/[^[:alnum:] _-]//g; s/ /-/g'
}
for page in README.md doc/DEVELOPING.md; do
    dir=$(dirname "$page")
    # Every [text](target) and ![text](target) that leads inside the tree.
    while IFS= read -r target; do
        case $target in
            http://* | https://* | mailto:*) continue ;;
        esac
        file=${target%%#*}
        anchor=${target#"$file"}
        anchor=${anchor#\#}
        if [ -n "$file" ]; then
            [ -e "$dir/$file" ] || { fail "$page links to $target, which is not there"; continue; }
        else
            file=$(basename "$page")
        fi
        if [ -n "$anchor" ] && ! anchors "$dir/$file" | grep -qxF "$anchor"; then
            fail "$page links to $target, but $file has no heading with that anchor"
        fi
    done < <(grep -oE '\]\([^)[:space:]]+\)' "$page" | sed 's/^](//; s/)$//')
done

# The folders and what each may use: "NAME: USED ..." sorted, from the CMake lines and the table.
from_cmake() {
    awk '/^labeldesk_folder\(/ { line = $0; while (line !~ /\)/ && (getline more) > 0) line = line " " more
                                 gsub(/labeldesk_folder\(|\).*/, "", line); n = split(line, word, /[[:space:]]+/)
                                 uses = ""; reading = 0
                                 for (i = 2; i <= n; i++) {
                                     if (word[i] == "USES") { reading = 1; continue }
                                     if (word[i] == "LINKS") { reading = 2; continue }
                                     # A folder linked privately is used all the same.
                                     if (reading == 2 && word[i] ~ /^labeldesk_/) uses = uses " " substr(word[i], 11)
                                     else if (reading == 1 && word[i] != "") uses = uses " " word[i]
                                 }
                                 print word[1] ":" uses }' CMakeLists.txt
}
from_guide() {
    # | `shell/` | holds ... | commands, terminal, sheet |
    sed -n 's/^| `\([a-z]*\)\/` |.*| \([^|]*\) |$/\1:\2/p' doc/DEVELOPING.md |
        sed 's/(nothing)//; s/,/ /g; s/:/: /'
}
normalised() {
    while IFS=: read -r folder uses; do
        # shellcheck disable=SC2086
        echo "$folder:$(printf ' %s' $(printf '%s\n' $uses | sort))"
    done | sed 's/: $/:/' | sort
}
cmake_folders=$(from_cmake | normalised)
guide_folders=$(from_guide | normalised)
if [ -z "$guide_folders" ]; then
    fail "doc/DEVELOPING.md has no table of folders (| \`folder/\` | holds | may use |)"
elif [ "$cmake_folders" != "$guide_folders" ]; then
    fail "doc/DEVELOPING.md's table of folders does not say what CMakeLists.txt builds:"
    diff <(echo "$cmake_folders") <(echo "$guide_folders") |
        sed -n 's/^< /  CMakeLists.txt: /p; s/^> /  doc\/DEVELOPING.md: /p'
fi

[ $status -eq 0 ] && echo "the README and doc/DEVELOPING.md agree with the tree"
exit $status
