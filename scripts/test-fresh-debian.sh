#!/usr/bin/env bash
# Runs the README's test command on a fresh, minimal Debian: makes a minbase chroot with
# debootstrap from the archive this machine's apt sources name, copies the tree into it (what git
# tracks or would track, as it stands, with no build folder), and runs scripts/test.sh there as
# root with an empty environment, so that nothing this machine has installed or set can stand in
# for what the scripts must install themselves. Nothing is kept between runs. Needs root.
# As a new user would: first scripts/run.sh (here with --version, as there is no terminal), then
# scripts/test.sh in the same tree; or the one command given.
#   scripts/test-fresh-debian.sh [COMMAND ...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -gt 0 ]; then
  script="$*"
else
  script="scripts/run.sh --version && scripts/test.sh"
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "test-fresh-debian: making a chroot needs root: run it as root" >&2
  exit 3
fi
command -v debootstrap >/dev/null || {
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
}

. /etc/os-release
suite=${VERSION_CODENAME:?this is not a Debian release with a code name}
# The archive the machine's own sources name for its release (deb822 or one-line form).
mirror=$(
  { cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
      awk -v suite="$suite" '/^URIs:/ { uri = $2 } /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == suite) print uri }'
    grep -hE '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      sed 's/\[[^]]*\]//' | awk -v suite="$suite" '$3 == suite { print $2 }'; } | head -n 1
) || true
mirror=${mirror:-http://deb.debian.org/debian}

work=$(mktemp -d "${TMPDIR:-/var/tmp}/labeldesk-fresh.XXXXXX")
jail="$work/debian"
cleanup() {
  # Whatever the tests left running inside is ended before its file systems are let go.
  for proc in /proc/[0-9]*; do
    [ "$(readlink "$proc/root" 2>/dev/null)" = "$jail" ] && kill -KILL "${proc#/proc/}" 2>/dev/null
  done
  sleep 0.2
  for mount in $(awk -v jail="$jail" 'index($2, jail) == 1 { print $2 }' /proc/mounts | sort -r); do
    umount -l "$mount" 2>/dev/null || true
  done
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

started=$SECONDS
echo "test-fresh-debian: debootstrap --variant=minbase $suite from $mirror" >&2
debootstrap --variant=minbase "$suite" "$jail" "$mirror" >"$work/debootstrap.log" 2>&1 || {
  tail -n 20 "$work/debootstrap.log" >&2
  exit 1
}
mount -t proc proc "$jail/proc"
mount -t sysfs sysfs "$jail/sys"
mount --rbind /dev "$jail/dev"
mount --make-rslave "$jail/dev"
cp /etc/resolv.conf "$jail/etc/resolv.conf" 2>/dev/null || true
mkdir -p "$jail/src/labeldesk"
git -C "$root" ls-files -z --cached --others --exclude-standard |
  (cd "$root" && tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | tar -C "$jail/src/labeldesk" -xf -
echo "test-fresh-debian: chroot ready in $((SECONDS - started)) s; running $script" >&2

# The packages' unpacking is left out of the log; everything else the scripts say is kept.
set +e
chroot "$jail" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  HOME=/root /bin/bash -c "set -e; cd /src/labeldesk; $script" </dev/null 2>&1 |
  grep --line-buffered -vE '^(Selecting previously|Preparing to unpack|Unpacking|Setting up|\(Reading database|Processing triggers|Created symlink|debconf: )'
status=${PIPESTATUS[0]}
set -e
echo "test-fresh-debian: $script ended with status $status after $((SECONDS - started)) s" >&2
exit "$status"
