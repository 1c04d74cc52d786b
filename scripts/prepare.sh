#!/usr/bin/env bash
# The set-up and build that the other scripts start with, as one function they source:
#
#   prepare [--no-install] [--quiet] [--dir FOLDER] PRESET [TARGET...]
#
# installs the packages that are missing (setup.sh; with --no-install only says which are
# missing and fails, as a test must), configures the preset (into FOLDER instead of the
# preset's own folder when given) and builds it, or only the targets named. --quiet keeps the
# build's output back unless it fails. Run directly, it does the same: bash scripts/prepare.sh
# native.

prepare() {
  local install=1 quiet=0 dir=""
  while [ $# -gt 0 ]; do
    case "$1" in
      --no-install) install=0 ;;
      --quiet) quiet=1 ;;
      --dir) dir="$2"; shift ;;
      *) break ;;
    esac
    shift
  done
  local preset=$1
  shift
  local root
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

  # Once a script is enough.
  if [ -z "${prepare_set_up:-}" ]; then
    if [ "$install" -eq 1 ]; then
      bash "$root/scripts/setup.sh"
    else
      bash "$root/scripts/setup.sh" --no-install
    fi
    prepare_set_up=1
  fi

  local configure=(cmake --preset "$preset") build=(cmake --build --preset "$preset")
  if [ -n "$dir" ]; then
    configure+=(-B "$dir")
    build=(cmake --build "$dir")
  fi
  build+=(-j"$(nproc)")
  if [ $# -gt 0 ]; then
    build+=(--target "$@")
  fi
  (cd "$root" && "${configure[@]}" >/dev/null)
  if [ "$quiet" -eq 0 ]; then
    (cd "$root" && "${build[@]}")
    return
  fi
  local log
  log=$(mktemp)
  if ! (cd "$root" && "${build[@]}") >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  prepare "$@"
fi
