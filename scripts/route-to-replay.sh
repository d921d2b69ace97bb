#!/usr/bin/env bash
# Turns the demo's held-key route (demo/route.txt) into a recording the engine replays
# with --replay: 60 frames per second from the title menu (wait, Down to "new game", Enter, wait
# for the entrance hall) through every step of the route, then a moment standing still. An Enter
# step presses confirm on its first frame and holds nothing after it; a Wait step holds nothing.
# Usage: scripts/route-to-replay.sh [ROUTE] > demo/route.replay
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
route="${1:-$root/demo/route.txt}"

# The route's times are what a player holding the keys needs. The engine also spends a frame on
# every camera change (switch zone or script cut) during which held keys move nothing, so the
# steps where the route changes camera are held that many frames longer. STEP:FRAMES, steps
# counted from 1 in route.txt's order. A step can be checked on its own: cut the replay after it
# (head -n LINES) and read the final line of `duskhaven --replay CUT --exit-after-replay`.
camera_frames="${ROUTE_CAMERA_FRAMES-1:1 7:1 15:1 19:1 24:2 29:2 34:1 36:1 42:1 44:1 50:1}"

awk -v camera_frames="$camera_frames" '
  # 1/60 s, written so that it reads back as the same double.
  function frames(n, actions,    i) {
    for (i = 0; i < n; i++) print (actions == "" ? dt : dt " " actions)
  }
  BEGIN {
    dt = "0.016666666666666666"
    print "duskhaven-replay 1"
    print "# The demo played to its end, made by scripts/route-to-replay.sh from route.txt."
    print "# One line per frame at 60 frames per second: seconds since the previous frame, held actions."
    print "# The route walks with forward, turns with turn-left / turn-right (W, A, D on the keyboard) and"
    print "# reads and takes things with confirm (Enter)."
    print "# Title menu: wait out the menu delay, Down to the second option, Enter."
    print "0"
    frames(29, "")
    frames(1, "menu-down")
    frames(30, "")
    frames(1, "confirm")
    print "# The entrance hall loads; the player stands at the start."
    frames(30, "")
    key["Up"] = "forward"; key["Down"] = "backward"; key["Left"] = "turn-left"; key["Right"] = "turn-right"
    key["Enter"] = "confirm"; key["Wait"] = ""
    n = split(camera_frames, pairs, " ")
    for (i = 1; i <= n; i++) { split(pairs[i], p, ":"); extra[p[1]] = p[2] }
    step = 0
  }
  /^[[:space:]]*(#|$)/ { next }
  {
    if (!($1 in key)) { printf "%s:%d: unknown key %s\n", FILENAME, FNR, $1 > "/dev/stderr"; exit 1 }
    step++
    comment = $0
    if (!sub(/^[^#]*#[[:space:]]*/, "", comment)) comment = ""
    more = (step in extra) ? extra[step] : 0
    print "# " $1 " " $2 " s" (more ? " + " more " camera frame" (more > 1 ? "s" : "") : "") ": " comment
    # Whole frames, halves rounded up.
    n = int($2 * 60 + 0.5) + more
    if ($1 == "Enter") { frames(1, key[$1]); frames(n - 1, "") } else frames(n, key[$1])
  }
  END {
    print "# Standing still at the end."
    frames(30, "")
  }
' "$route"
