#!/usr/bin/env bash
# scripts/install-deps.sh run by a user who is not root, on a machine without sudo, where a
# package is missing: it must install nothing, say in one line which command to run as root, and
# end with status 3 (not sudo's "command not found", 127).
#   tests/scripts/install_without_root_test.sh SOURCE_DIR
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
# A PATH of the commands the script needs and no sudo; dpkg-query finds nothing installed.
mkdir "$work/bin"
for command in bash grep id env; do
  ln -s "$(command -v "$command")" "$work/bin/$command"
done
printf '#!%s\nexit 1\n' "$(command -v bash)" >"$work/bin/dpkg-query"
chmod 755 "$work/bin/dpkg-query"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
status=0
# The script is run from a copy the other user can read wherever the tree is.
cp "$root/scripts/install-deps.sh" "$work/install-deps.sh"
chmod 755 "$work/install-deps.sh"
"${as_user[@]}" env -i PATH="$work/bin" bash "$work/install-deps.sh" --tests \
  >"$work/out" 2>"$work/err" || status=$?
fail() {
  echo "FAIL: $*"
  echo "standard error was:"
  cat "$work/err"
  exit 1
}
[ "$status" -eq 3 ] || fail "install-deps.sh ended with status $status, not 3"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "it said more or less than one line"
grep -q "run as root: apt-get update && apt-get install --no-install-recommends .*libgmock-dev" \
  "$work/err" || fail "it did not name the apt-get command to run as root"
[ ! -s "$work/out" ] || fail "it wrote on standard output"
echo "without root or sudo, install-deps.sh names the command to run as root"
