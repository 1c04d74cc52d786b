#!/usr/bin/env bash
# The long runs of generated worlds (not part of the tests): the remover's promises checked on
# 100,000 worlds over the simulation, in parallel, or on hundreds of worlds under Wine.
#
#   bash scripts/worlds.sh [--worlds N] [--seed S] [--classes LIST]
#       over the simulation, with Wine's answers where Wine and Windows differ
#   bash scripts/worlds.sh --windows [--worlds N] [--seed S] [--classes LIST]
#       over the simulation, with Windows' answers
#   bash scripts/worlds.sh --wine [--worlds N] [--seed S] [--classes LIST]
#       on real files under Wine
#
# Under Windows' answers one world in four meets a volume without short names and one in four
# POSIX-style deletion. LIST: "handled" (the default, or WORLDS_CLASSES: under Wine every class
# but filelinksasfiles, under Windows every class), "all", or class names with commas
# (unicode,trailing,devices,long,attributes,refusals,unreadable,links,filelinks,filelinksasfiles,
# ownlinks,bases,basechange,subkeys,reglinks,keyswaps,falseremovals,swaps,placeholders,hardlinks,
# twins,accounts,baselinks,profilenames). Prints each kind of broken promise with its seed and the world shrunk, then how many
# worlds held; exits 1 when any broke a promise.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prepare.sh

wine=0
windows=""
worlds=""
seed=1
classes="${WORLDS_CLASSES:-handled}"
while [ $# -gt 0 ]; do
  case "$1" in
    --wine) wine=1 ;;
    --windows) windows="--windows" ;;
    --worlds) worlds="$2"; shift ;;
    --seed) seed="$2"; shift ;;
    --classes) classes="$2"; shift ;;
    *) echo "usage: worlds.sh [--wine | --windows] [--worlds N] [--seed S] [--classes LIST]" >&2
       exit 2 ;;
  esac
  shift
done

jobs=$(nproc)

if [ "$wine" -eq 1 ] && [ -n "$windows" ]; then
  echo "worlds: --wine and --windows exclude each other" >&2
  exit 2
fi
if [ "$wine" -eq 1 ]; then
  # The worlds come from the native build's writer, which the win32 preset names.
  prepare --quiet native worlds_run
  prepare --quiet win32 worlds_engine
  exec python3 tests/worlds/wine_worlds.py --build build/win32 \
    --generator build/native/worlds_run --worlds "${worlds:-300}" --seed "$seed" \
    --classes "$classes" --shrink-budget 40
fi

# Over the simulation: the worlds preset's build, optimised and without the sanitizers. Shards of
# consecutive seeds, four a processor and one a processor at a time, so that no processor idles
# while a slow shard ends; their figures are summed.
prepare --quiet worlds worlds_run
worlds="${worlds:-100000}"
shards=$((jobs * 4))
[ "$shards" -le "$worlds" ] || shards=$worlds
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
running=0
start=$seed
for ((i = 0; i < shards; i++)); do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  size=$((worlds / shards + (i < worlds % shards ? 1 : 0)))
  build/worlds/worlds_run $windows --worlds "$size" --seed "$start" --classes "$classes" \
    >"$out/$i.txt" 2>&1 &
  running=$((running + 1))
  start=$((start + size))
done
wait || true

held=0
total=0
for ((i = 0; i < shards; i++)); do
  # Each shard's reports of broken promises, without its own summary.
  sed -n '/^---- .* answers, classes /q;p' "$out/$i.txt"
  line=$(grep -E '^[0-9]+ worlds, [0-9]+ held' "$out/$i.txt" || true)
  if [ -z "$line" ]; then
    echo "worlds: shard $i gave no figures:" >&2
    tail -n 20 "$out/$i.txt" >&2
    exit 1
  fi
  total=$((total + $(sed -E 's/^([0-9]+) worlds.*/\1/' <<<"$line")))
  held=$((held + $(sed -E 's/^[0-9]+ worlds, ([0-9]+) held.*/\1/' <<<"$line")))
done
answers="Wine's"
[ -z "$windows" ] || answers="Windows'"
echo "$answers answers, classes $classes, seeds $seed to $((seed + total - 1))"
echo "$total worlds, $held held, $((total - held)) broke a promise"
[ "$held" -eq "$total" ]
