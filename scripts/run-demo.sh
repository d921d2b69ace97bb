#!/usr/bin/env bash
# Builds the engine, prepares run/ with the demo data (forged when the toolchain can) and the
# shaders, then starts the game from inside run/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh
# Only what this script runs: the engine and the forge (no tests, no benchmarks).
bash scripts/build.sh default --target duskhaven duskhaven-forge

mkdir -p run
forge="$root/build/default/duskhaven-forge"
if [[ -x "$forge" ]] && "$forge" demo --help >/dev/null 2>&1; then
  # Re-forge only when the demo sources or the forge itself changed, and only a tree this script
  # forged: the stamp beside run/data names the sources' hash and the forged folder's inode, so a
  # data tree that somebody copied in (another inode, or no stamp) is never replaced. The stamp
  # stays out of run/data, which then holds exactly what the forge wrote.
  stamp="$( (find demo -type f -print0 | sort -z | xargs -0 sha256sum; sha256sum "$forge") \
            | sha256sum | cut -d' ' -f1)"
  stampfile=run/.forge-stamp
  # Trees forged before the stamp moved out carry it inside: take it over.
  if [[ -f run/data/.forge-stamp ]]; then
    echo "$(cat run/data/.forge-stamp) $(stat -c %i run/data)" > "$stampfile"
    rm -f run/data/.forge-stamp
  fi
  ours=""
  if [[ -d run/data && -f "$stampfile" ]]; then
    read -r oldstamp oldinode < "$stampfile" || true
    if [[ "${oldinode:-}" == "$(stat -c %i run/data)" ]]; then ours="$oldstamp"; fi
  fi
  if [[ ! -d run/data ]] || { [[ -n "$ours" ]] && [[ "$ours" != "$stamp" ]]; }; then
    echo "Forging the demo game data into run/data ..."
    rm -rf run/data
    "$forge" demo run
    echo "$stamp $(stat -c %i run/data)" > "$stampfile"
  elif [[ -z "$ours" ]]; then
    echo "Using the game data already in run/data."
  fi
else
  if [[ ! -d run/data ]]; then
    echo "duskhaven-forge is not available: creating an empty data tree in run/data."
    echo "Copy your game's data/ folder into run/ to play it."
  fi
  mkdir -p run/data/Common/bin run/data/Common/Door run/data/Common/DATP run/data/Pl0/RDP
fi

mkdir -p run/render
for f in src/render/duskhaven.vert src/render/duskhaven.frag; do
  if [[ -f "$f" ]]; then cp "$f" run/render/; fi
done

cd run
# Players see the game without the debug overlays (F3 shows them).
exec ../build/default/duskhaven --overlays off
