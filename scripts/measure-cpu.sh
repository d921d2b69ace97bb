#!/usr/bin/env bash
# CPU use of the engine on the title menu, standing in room 0 and reading the candle's message
# there, each over a fixed span, under a private Xvfb. Prints one line per place with the share
# of one core the process used.
# Usage: scripts/measure-cpu.sh GAME_DIR [ENGINE [ENGINE_ARGS...]]
#   GAME_DIR holds data/ and render/ (run/ after scripts/run-demo.sh); ENGINE defaults to the
#   default build. SECONDS_PER_PLACE (default 10) sets the span.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
game="$(cd "$1" && pwd)"
shift
engine="$(realpath "${1:-$root/build/default/duskhaven}")"
shift || true
span="${SECONDS_PER_PLACE:-10}"
ticks="$(getconf CLK_TCK)"

# A private server on a free display number, which Xvfb writes to the pipe once it is ready.
exec {fd}< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null & echo "pid $!")
read -r -u "$fd" _ xvfb
read -r -u "$fd" display
cleanup() {
  [[ -n "${game_pid:-}" ]] && kill "$game_pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=":$display"

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
measure() {
  local before after
  before="$(cpu_ticks "$game_pid")"
  sleep "$span"
  after="$(cpu_ticks "$game_pid")"
  awk -v a="$before" -v b="$after" -v t="$ticks" -v s="$span" -v what="$1" \
    'BEGIN { printf "%s: %.1f%% of one core over %d s\n", what, 100 * (b - a) / t / s, s }'
}
hold() { xdotool mousemove 512 384 keydown "$1" sleep 0.15 keyup "$1"; }

cd "$game"
"$engine" "$@" >/dev/null 2>&1 &
game_pid=$!
sleep 3
measure "title menu"
hold Down
sleep 0.5
hold Return
sleep 3
measure "standing in room 0"

# Reading: straight into room 0 at the candle (a second run), Enter, and the text given time to
# appear in full.
kill "$game_pid" 2>/dev/null || true
wait "$game_pid" 2>/dev/null || true
"$engine" "$@" --start-room 1:0 --at 8000,0,-1500,90 >/dev/null 2>&1 &
game_pid=$!
sleep 3
hold Return
sleep 3
measure "reading a message in room 0"
