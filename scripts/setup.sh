#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's packages, skipping what is there.
# With --no-install it installs nothing: it says what is missing and fails.
set -euo pipefail

install=1
if [ "${1:-}" = "--no-install" ]; then
  install=0
fi

need=()
have() { command -v "$1" >/dev/null 2>&1; }
pkg_installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

have cmake || need+=(cmake)
have g++ || need+=(g++)
have make || need+=(make)
have i686-w64-mingw32-g++-posix || need+=(g++-mingw-w64-i686)
have i686-w64-mingw32-windres || need+=(binutils-mingw-w64-i686)
have Xvfb || need+=(xvfb)
have xwd || need+=(x11-apps)
have python3 || need+=(python3)
[ -d /usr/src/googletest ] || need+=(googletest)
pkg_installed libgtest-dev || need+=(libgtest-dev)
pkg_installed librapidcheck-dev || need+=(librapidcheck-dev)
have chattr || need+=(e2fsprogs)
pkg_installed fonts-wine || need+=(fonts-wine)
have wine || need+=(wine)
pkg_installed wine32:i386 || need+=(wine32:i386)
# The end-to-end tests run in a 64-bit prefix too, where the programs run under WOW64.
pkg_installed wine64 || need+=(wine64)
# The probe's copy test presses keys through the X server; the fuzzers need clang's libFuzzer;
# the resource checks read the programs with pefile.
have xdotool || need+=(xdotool)
have clang++ || need+=(clang)
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
  need+=(libclang-rt-14-dev)
pkg_installed python3-pefile || need+=(python3-pefile)

if [ ${#need[@]} -eq 0 ]; then
  exit 0
fi

if [ "$install" -eq 0 ]; then
  echo "setup: missing packages (${need[*]}); scripts/setup.sh installs them" >&2
  exit 1
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages (${need[*]}); run as root or install them" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
case " ${need[*]} " in
  *":i386 "*)
    dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386 ;;
esac
echo "setup: installing ${need[*]}" >&2
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
