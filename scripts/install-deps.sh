#!/usr/bin/env bash
# Installs what building labeldesk needs on Debian, where it is missing; with --tests, also what
# the tests need (GoogleTest and GoogleMock, libvterm, and the programs and fonts below); with
# --bench, what the benchmark needs (the tests' packages, Google Benchmark, the peers it
# measures labeldesk against, and valgrind, whose callgrind counts instructions). It installs as root or through sudo; without either it names the
# command to run as root and exits with status 3. The printing tests run a private cupsd with the
# socket backend, which comes with the cups package; the manual page is checked with mandoc, and
# the package test makes the Debian package with cpack, reads its dependencies with
# dpkg-shlibdeps (dpkg-dev), looks at its programs with file and checks it with lintian. The fuzz targets (scripts/fuzz.sh) need clang and its
# libFuzzer runtime, which libclang-rt-dev brings for Debian's default clang; clang-format checks
# the code's layout. Label sheets are drawn
# with cairo in a font fontconfig finds (DejaVu Sans Mono where nothing else is monospaced); the
# tests read the PDFs back with poppler-utils. The data file's bytes are hashed with xxHash's header.
# Character widths and composition are utf8proc's; labeldesk-sheet lays text out with Pango, and
# the tests draw CJK labels in the WenQuanYi Micro Hei font and in a Japanese (IPA Gothic) and a
# Korean (Nanum) face beside it, so that a label drawn in two faces shows. labeldesk-sheet draws label codes
# as barcodes with libzint; the tests read them back with zbarimg (zbar-tools), dmtxread
# (dmtx-utils) and, for PDF417, which zbar does not read, ZXingReader (zxing-cpp-tools). labeldesk-sheet reads the label products' templates with expat; the tests look
# products up in glabels-data's. The label printers' tests print through real drivers
# (printer-driver-dymo, printer-driver-ptouch, CUPS's own sample drivers) and their filters
# (cups-filters), and to a driverless printer, ippeveprinter (cups-ipp-utils).
set -euo pipefail

packages=(g++ cmake make pkg-config libncurses-dev libcups2-dev libcairo2-dev libfontconfig-dev
  fonts-dejavu-core libxxhash-dev libutf8proc-dev libpango1.0-dev libzint-dev
  libexpat1-dev)
if [ "${1:-}" = "--tests" ] || [ "${1:-}" = "--bench" ]; then
  packages+=(libgtest-dev libgmock-dev libvterm-dev cups-daemon cups-client cups mandoc dpkg-dev file clang
    clang-format libclang-rt-dev poppler-utils ncurses-term tmux lintian fonts-wqy-microhei fonts-ipafont-gothic
    fonts-nanum zbar-tools dmtx-utils zxing-cpp-tools
    glabels-data cups-filters cups-ipp-utils printer-driver-dymo printer-driver-ptouch)
fi
if [ "${1:-}" = "--bench" ]; then
  packages+=(libbenchmark-dev nano less valgrind python3)
fi
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    # Without root and without sudo nothing can be installed from here: say what to run as root.
    echo "install-deps: packages are missing and installing them needs root, so run as root:" \
      "apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 3
  fi
  sudo=(sudo)
fi
echo "installing: ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "${missing[@]}"
