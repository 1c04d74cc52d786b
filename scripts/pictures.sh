#!/usr/bin/env bash
# Takes the README's pictures of both windows under Wine, into docs/, drawn with fonts whose
# metrics are Windows' own: Liberation Sans for the remover's Arial, unpacked from Debian's
# package into build/fonts (the pictures' prefixes alone get it), and Wine's MS Sans Serif for
# the probe's dialog font.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prepare.sh
prepare --quiet win32

fonts=build/fonts
if [ ! -f "$fonts/LiberationSans-Regular.ttf" ]; then
  rm -rf "$fonts/package"
  mkdir -p "$fonts/package"
  if ! (cd "$fonts/package" && apt-get download -qq fonts-liberation2 2>/dev/null); then
    apt-get update -qq
    (cd "$fonts/package" && apt-get download -qq fonts-liberation2)
  fi
  dpkg-deb -x "$fonts"/package/fonts-liberation2_*.deb "$fonts/package/files"
  cp "$fonts"/package/files/usr/share/fonts/truetype/liberation2/LiberationSans-{Regular,Bold}.ttf \
    "$fonts/"
  rm -rf "$fonts/package"
fi
python3 tests/e2e/pictures.py --build build/win32 --out docs --fonts "$fonts"
