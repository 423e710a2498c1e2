#!/usr/bin/env bash
# Makes the Debian package from a build directory with cpack, unpacks it into a scratch root and
# checks it as a user would meet it: its control fields, the files it holds, and the program run
# from there with --version and --help.
#   scripts/check-package.sh BUILD_DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
root=$(cd "$(dirname "$0")/.." && pwd)

for tool in cpack dpkg-deb dpkg-shlibdeps file; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is missing (scripts/install-deps.sh --tests installs it)"
        exit 1
    fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/labeldesk-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

# The package is written to the scratch directory, so the build directory keeps no package the
# user did not ask for. cpack builds what is out of date first, as the package target does.
if ! cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log"
    fail "cpack did not make the package"
fi
deb="$scratch/out/labeldesk_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$scratch/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = labeldesk ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
description=$(field Description)
[[ $description == "keeps a file of printable labels"* ]] ||
    fail "Description starts '${description%%$'\n'*}'"
[[ $description == *$'\n '* ]] || fail "Description has no long text"
# The dependencies come from dpkg-shlibdeps: the terminfo and CUPS libraries the programs link.
depends=$(field Depends)
echo "Depends: $depends"
grep -Eq '(^|, )libtinfo[0-9]* ' <<<"$depends" || fail "Depends has no libtinfo"
grep -Eq '(^|, )libcups2 ' <<<"$depends" || fail "Depends has no libcups2"

dpkg -x "$deb" "$scratch/root"
program="$scratch/root/usr/bin/labeldesk"
[ -x "$program" ] || fail "no usr/bin/labeldesk in the package"
cmp -s "$scratch/root/usr/share/man/man1/labeldesk.1" "$root/doc/labeldesk.1" ||
    fail "usr/share/man/man1/labeldesk.1 is not doc/labeldesk.1"
file "$program" | grep -q 'ELF' || fail "usr/bin/labeldesk is not a program: $(file "$program")"
# CUPS printing is a module the program loads from lib/labeldesk beside its bin/.
[ -f "$scratch/root/usr/lib/labeldesk/labeldesk-cups.so" ] ||
    fail "no usr/lib/labeldesk/labeldesk-cups.so in the package"
[ -x "$scratch/root/usr/bin/labeldesk-csv" ] || fail "no usr/bin/labeldesk-csv in the package"

# Run from the unpacked root in an empty directory, with no terminal and the system's libraries.
mkdir "$scratch/cwd"
cd "$scratch/cwd"
got=$(env -u LD_LIBRARY_PATH "$program" --version </dev/null 2>"$scratch/errors") ||
    fail "--version ended with status $?: $(cat "$scratch/errors")"
[ "$got" = "labeldesk $version" ] || fail "--version says '$got'"
help=$(env -u LD_LIBRARY_PATH "$program" --help </dev/null 2>>"$scratch/errors") ||
    fail "--help ended with status $?: $(cat "$scratch/errors")"
[[ $help == "Usage: labeldesk "* ]] || fail "--help starts '${help%%$'\n'*}'"
[[ $help == *"labeldesk(1)"* ]] || fail "--help does not name labeldesk(1)"
[ ! -s "$scratch/errors" ] || fail "standard error: $(cat "$scratch/errors")"
[ -z "$(ls -A)" ] || fail "--version or --help left files: $(ls -A)"
echo "$(basename "$deb") installs usr/bin/labeldesk and its manual page, and runs"
