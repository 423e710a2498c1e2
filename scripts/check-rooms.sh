#!/usr/bin/env bash
# Fails where a room (a folder of a labeldesk_folder(...) line in CMakeLists.txt) includes a header
# of a room it may not use, or where rooms would use each other. A room may use the rooms its line
# names (USES, and a room it LINKS privately) and what they may use in turn: the rooms below it.
# So no room includes one above it, and no two rooms include each other, by any path.
# The build fences most of this already, as a room sees only the headers of the rooms its library
# links; this check reads the #include lines themselves, says the rule in one place, and catches
# what the build lets through (a header no file of its own room includes). The tests, the fuzz
# targets and the benchmark stand above every room and may include any; no room includes theirs.
#   scripts/check-rooms.sh [SOURCE_DIR]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

# "ROOM USED ..." a line, from the labeldesk_folder(...) lines.
declared=$(awk '/^labeldesk_folder\(/ {
                    line = $0; while (line !~ /\)/ && (getline more) > 0) line = line " " more
                    gsub(/labeldesk_folder\(|\).*/, "", line); n = split(line, word, /[[:space:]]+/)
                    uses = ""; reading = 0
                    for (i = 2; i <= n; i++) {
                        if (word[i] == "USES") { reading = 1; continue }
                        if (word[i] == "LINKS") { reading = 2; continue }
                        if (reading == 2 && word[i] ~ /^labeldesk_/) uses = uses " " substr(word[i], 11)
                        else if (reading == 1 && word[i] != "") uses = uses " " word[i]
                    }
                    print word[1] uses }' CMakeLists.txt)
if [ -z "$declared" ]; then
    fail "CMakeLists.txt has no labeldesk_folder(...) lines to read the rooms from"
    exit 1
fi
declare -A uses below
rooms=()
while read -r room used; do
    rooms+=("$room")
    uses[$room]=$used
done <<<"$declared"

# The rooms below each: what it uses, and what those use, to the floor.
for room in "${rooms[@]}"; do
    found=" "
    read -ra todo <<<"${uses[$room]}"
    while [ ${#todo[@]} -gt 0 ]; do
        next=${todo[0]}
        todo=("${todo[@]:1}")
        case $found in *" $next "*) continue ;; esac
        found+="$next "
        read -ra more <<<"${uses[$next]:-}"
        todo+=("${more[@]}")
    done
    below[$room]=$found
done
for room in "${rooms[@]}"; do
    case ${below[$room]} in
        *" $room "*) fail "CMakeLists.txt lets $room/ use itself through the rooms it uses: ${uses[$room]}" ;;
    esac
done

is_room() {
    local room
    for room in "${rooms[@]}"; do [ "$room" = "$1" ] && return 0; done
    return 1
}

declare -A includes
for room in "${rooms[@]}"; do
    [ -d "$room" ] || { fail "CMakeLists.txt builds the room $room/, which is not there"; continue; }
    # FILE:LINE:FOLDER for each #include "FOLDER/..." or <FOLDER/...> of the room's own files.
    while IFS=: read -r file line folder; do
        [ "$folder" = "$room" ] && continue
        if is_room "$folder"; then
            includes[$room]+=" $folder"
            case ${below[$room]} in
                *" $folder "*) ;;
                *) fail "$file:$line includes a header of $folder/, which $room/ may not use: it may use$(echo "${below[$room]}" | sed 's/ $//; s/ \([a-z]*\)/ \1\//g')" ;;
            esac
        else
            case $folder in
                tests | support | unit | e2e | fuzz | bench)
                    fail "$file:$line includes $folder/, the tests' own code, which no room uses" ;;
            esac
        fi
    done < <(grep -rnE --include='*.h' --include='*.cpp' \
                 '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][a-z_]+/' "$room" |
             sed -E 's/^([^:]*):([0-9]+):[^<"]*[<"]([a-z_]+)\/.*/\1:\2:\3/')
done

# Two rooms whose files include each other, named as such.
for room in "${rooms[@]}"; do
    read -ra included <<<"${includes[$room]:-}"
    for other in $(printf '%s\n' "${included[@]}" | sort -u); do
        [[ "$room" < "$other" ]] || continue
        case " ${includes[$other]:-} " in
            *" $room "*) fail "$room/ and $other/ include each other's headers" ;;
        esac
    done
done

[ $status -eq 0 ] && echo "each of the ${#rooms[@]} rooms includes only itself and the rooms below it"
exit $status
