#!/usr/bin/env bash
# Makes the Debian package from a build directory with cpack, unpacks it into a scratch root and
# checks it as a user would meet it: its control fields, the files it holds, the programs run
# from there with --version and --help, and, where lintian is installed, that lintian finds no
# error and no warning in it. Without lintian the rest is checked and the status is 77 (the test
# shows as skipped).
#   scripts/check-package.sh BUILD_DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
root=$(cd "$(dirname "$0")/.." && pwd)

for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-parsechangelog objcopy file; do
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
grep -Eq '(^|, )libzint[0-9.]* ' <<<"$depends" ||
  fail "Depends has no libzint, which labeldesk-sheet draws barcodes with"
# expat comes with labeldesk-sheet, which reads the label products; the products themselves are
# recommended, for the layouts built in need none.
grep -Eq '(^|, )libexpat1 ' <<<"$depends" || fail "Depends has no libexpat1"
[[ "$(field Recommends)" == *glabels-data* ]] ||
    fail "Recommends is '$(field Recommends)', without glabels-data"
# No script runs when the package is installed or removed: it holds no shared library for the
# linker (the CUPS module is loaded by its path), so there is no ldconfig to run.
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t)
scripts=$(grep -Ev '^\./(control|md5sums)?$' <<<"$control" || true)
[ -z "$scripts" ] || fail "the package has maintainer scripts: $(echo $scripts)"

dpkg -x "$deb" "$scratch/root"
program="$scratch/root/usr/bin/labeldesk"
[ -x "$program" ] || fail "no usr/bin/labeldesk in the package"
for page in "$root"/doc/*.1; do
    packed="usr/share/man/man1/$(basename "$page").gz"
    [ -f "$scratch/root/$packed" ] || fail "no $packed in the package"
    gzip -dc "$scratch/root/$packed" | cmp -s - "$page" || fail "$packed is not doc/${page##*/}"
done
file "$program" | grep -q 'ELF' || fail "usr/bin/labeldesk is not a program: $(file "$program")"
# CUPS printing is a module the program loads from lib/labeldesk beside its bin/.
[ -f "$scratch/root/usr/lib/labeldesk/labeldesk-cups.so" ] ||
    fail "no usr/lib/labeldesk/labeldesk-cups.so in the package"
[ -x "$scratch/root/usr/bin/labeldesk-csv" ] || fail "no usr/bin/labeldesk-csv in the package"
[ -x "$scratch/root/usr/bin/labeldesk-sheet" ] || fail "no usr/bin/labeldesk-sheet in the package"
programs=("$scratch"/root/usr/bin/*)
for each in "${programs[@]}"; do
    name=$(basename "$each")
    [[ $description == *"$name "* ]] || fail "Description does not say what $name does"
done
# A native package's changelog is changelog.gz; its newest entry is this version.
changelog="$scratch/root/usr/share/doc/labeldesk/changelog.gz"
[ -f "$changelog" ] || fail "no usr/share/doc/labeldesk/changelog.gz in the package"
gzip -dc "$changelog" >"$scratch/changelog"
newest=$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)
[ "$newest" = "$version" ] || fail "the changelog's newest entry is $newest, not $version"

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
# Each program's help fits a terminal of 80 columns, counted in characters.
LC_ALL=C.UTF-8
for each in "${programs[@]}"; do
    name=$(basename "$each")
    help=$(env -u LD_LIBRARY_PATH "$each" --help </dev/null 2>>"$scratch/errors") ||
        fail "$name --help ended with status $?: $(cat "$scratch/errors")"
    while IFS= read -r line; do
        [ ${#line} -le 80 ] || fail "$name --help has a line of ${#line} columns: $line"
    done <<<"$help"
done
[ ! -s "$scratch/errors" ] || fail "standard error: $(cat "$scratch/errors")"
[ -z "$(ls -A)" ] || fail "--version or --help left files: $(ls -A)"
echo "$(basename "$deb") installs usr/bin/labeldesk and its manual page, and runs"

if ! command -v lintian >/dev/null; then
    echo "lintian is missing, so the package was not checked with it" \
        "(scripts/install-deps.sh --tests installs it)"
    exit 77
fi
# Its info and pedantic notes are shown (such as the hardening flags Debian's own builds add, which
# this build leaves to whoever configures it); errors and warnings fail. Run as root, it says on
# standard error that it would rather not be.
if ! lintian --fail-on error,warning --display-info --pedantic "$deb" >"$scratch/lintian" 2>"$scratch/lintian-errors"; then
    cat "$scratch/lintian" "$scratch/lintian-errors"
    fail "lintian finds errors or warnings in $(basename "$deb")"
fi
cat "$scratch/lintian"
grep -Eq '^[EW]: ' "$scratch/lintian" && fail "lintian finds errors or warnings in $(basename "$deb")"
echo "lintian finds no error and no warning in $(basename "$deb")"
