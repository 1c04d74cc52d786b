#!/usr/bin/env bash
# The release build in a folder of its own gives the same bytes as the test build. It installs
# nothing: a missing package fails the check.
#   check_reproducible.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

RELEASE_BUILD_DIR="$scratch/build" bash "$source_dir/scripts/release.sh" --no-install "$scratch/out" \
  >/dev/null
status=0
for program in sysprobe purger; do
  if cmp -s "$scratch/out/$program.exe" "$build_dir/$program.exe"; then
    echo "$program.exe: same bytes"
  else
    echo "$program.exe: the two builds differ" >&2
    status=1
  fi
done
(cd "$scratch/out" && sha256sum -c --quiet SHA256SUMS) || status=1
exit $status
