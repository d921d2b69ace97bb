#!/usr/bin/env bash
# Fuzzes the engine's and the tools' readers with libFuzzer.
# Usage: scripts/fuzz.sh [TARGET|all] [SECONDS]    (default: all targets, 600 s each)
#
# Installs clang's fuzzing packages when missing, builds the `fuzz` preset, forges the demo into a
# temporary folder for seed corpora and runs each target in turn, one process at a time. The
# corpus grows in build/fuzz/corpus/TARGET; crashes, leaks, time-outs and out-of-memory inputs
# land in build/fuzz/findings/TARGET. A finding is fixed in the code and its input kept under
# tests/fuzz/TARGET/ (named by its SHA-1), where the fuzz replay test runs it on every build.
# FUZZ_ARGS adds libFuzzer options; DH_JOBS limits build jobs; FUZZ_NICE (default 19) the priority.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

targets_all=(scd rdt scd_asm room_content tim bin adt pld esp vab)
which="${1:-all}"
seconds="${2:-600}"
if [[ "$which" == all ]]; then
  targets=("${targets_all[@]}")
elif [[ " ${targets_all[*]} " == *" $which "* ]]; then
  targets=("$which")
else
  echo "unknown target $which (one of: ${targets_all[*]}, all)" >&2
  exit 2
fi

bash scripts/install-deps.sh
bash scripts/install-deps.sh "$root/scripts/packages-fuzz.txt"
bash scripts/build.sh fuzz
cmake --build build/fuzz -j "${DH_JOBS:-$(nproc)}" --target duskhaven-forge

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
build/fuzz/duskhaven-forge demo "$work/demo" >/dev/null
data="$work/demo/data"

# Seeds for one target into its corpus folder (kept inputs included: they are the hard cases).
seed() {
  local target="$1" dir="build/fuzz/corpus/$1"
  mkdir -p "$dir"
  case "$target" in
    tim) cp "$data"/Common/DATP/*.tim "$data"/Common/DATP/tmojipal.bin "$data"/Common/DATP/itemall.bin "$dir/" ;;
    bin) cp "$data"/Common/bin/roomcut.bin "$dir/" ;;
    adt) cp "$data"/Common/DATP/*.adt "$dir/" ;;
    rdt) cp "$data"/Pl0/RDP/*.RDT "$dir/" ;;
    pld) cp "$data"/Pl0/PLD/*.PLD "$dir/" ;;
    esp) cp "$data"/Common/DATP/*.ESP "$dir/" ;;
    vab | scd | scd_asm)
      # The rooms' sound banks and script chunks, cut out of the room files by their offsets (the
      # script target also takes its chunks through the disassembler).
      python3 - "$target" "$dir" "$data"/Pl0/RDP/*.RDT <<'PY'
import struct, sys
target, out, rooms = sys.argv[1], sys.argv[2], sys.argv[3:]
for path in rooms:
    room = open(path, 'rb').read()
    offsets = struct.unpack_from('<23I', room, 8)
    ends = sorted(set(o for o in offsets if o) | {len(room)})
    after = lambda o: next(e for e in ends if e > o)
    name = path.rsplit('/', 1)[1]
    if target == 'vab':
        vh, vb = offsets[1], offsets[2]
        open(f'{out}/{name}.vab', 'wb').write(room[vh:after(vh)] + room[vb:after(vb)])
    else:
        for label, o in (('init', offsets[16]), ('main', offsets[17])):
            open(f'{out}/{name}.{label}', 'wb').write(room[o:after(o)])
PY
      # The assembler's seeds: the rooms' script chunks in its text form.
      if [[ "$target" == scd_asm ]]; then
        for chunk in "$dir"/*.init "$dir"/*.main; do
          build/fuzz/duskhaven-forge disasm "$chunk" > "$chunk.s" 2>/dev/null || rm -f "$chunk.s"
          rm -f "$chunk"
        done
      fi
      ;;
    room_content) cp demo/rooms/*.json "$dir/" ;;
  esac
  if [[ -d "tests/fuzz/$target" ]]; then cp tests/fuzz/"$target"/* "$dir/" 2>/dev/null || true; fi
}

status=0
for t in "${targets[@]}"; do
  seed "$t"
  findings="build/fuzz/findings/$t"
  mkdir -p "$findings"
  echo "=== $t: $seconds s"
  # -close_fd_mask=1: the engine's own stdout lines (room loads, script output) are noise here.
  # The time-out (wall clock: generous, a busy machine slows every input) and the memory limits
  # turn a hang or an allocation beyond reason into a finding.
  # shellcheck disable=SC2086
  if ! nice -n "${FUZZ_NICE:-19}" "build/fuzz/${t}_fuzzer" "build/fuzz/corpus/$t" \
      -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -malloc_limit_mb=1024 -close_fd_mask=1 \
      -print_final_stats=1 -artifact_prefix="$findings/" ${FUZZ_ARGS:-} 2>"build/fuzz/$t.log"; then
    status=1
    echo "$t: finding (see build/fuzz/$t.log and $findings/)"
  fi
  grep -E '^(#[0-9]+ +(DONE|pulse)|stat::)' "build/fuzz/$t.log" | tail -n 8 || true
done
exit "$status"
