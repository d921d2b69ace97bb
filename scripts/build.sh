#!/usr/bin/env bash
# Configures (once) and builds the default preset into build/default.
# Usage: scripts/build.sh [preset] [extra cmake --build args...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
preset="${1:-default}"
shift || true
jobs="${DH_JOBS:-$(nproc)}"
# Re-configuring an existing tree is cheap but not free; skip it when the tree is there
# (CMake re-runs itself when a CMakeLists or globbed folder changes).
if [[ ! -f "build/$preset/build.ninja" ]]; then
  cmake --preset "$preset"
fi
cmake --build --preset "$preset" -j "$jobs" "$@"
