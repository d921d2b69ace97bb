#!/usr/bin/env bash
# The browser build: installs what it needs, forges the demo with the desktop forge, builds the
# `web` preset into build/web (the engine as WebAssembly with the demo preloaded, and its page)
# and serves build/web/ on this machine, printing the address.
# Usage: scripts/web.sh [--build-only] [PORT]     (PORT defaults to 8080)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

build_only=0
if [[ "${1:-}" == "--build-only" ]]; then
  build_only=1
  shift
fi
port="${1:-8080}"

bash scripts/install-deps.sh
bash scripts/install-deps.sh scripts/packages-web.txt
for tool in node npm emcc; do
  command -v "$tool" >/dev/null || { echo "scripts/web.sh needs $tool on PATH" >&2; exit 1; }
done
# emscripten's JavaScript passes need Debian's node modules, whatever node runs them.
export NODE_PATH=/usr/share/nodejs

# The desktop forge makes the demo (and the desktop program is what the web tests compare with).
bash scripts/build.sh default --target duskhaven-forge duskhaven
# Forged afresh each time (it takes a second); the build is relinked only when the demo changed,
# which the stamp beside data/ tells it.
demo=build/web-demo
fresh="$(mktemp -d)"
trap 'rm -rf "$fresh"' EXIT
build/default/duskhaven-forge demo "$fresh" >/dev/null
if [[ ! -d "$demo/data" ]] || ! diff -rq "$fresh/data" "$demo/data" >/dev/null; then
  rm -rf "$demo"
  mkdir -p "$demo"
  mv "$fresh/data" "$demo/data"
  date +%s > "$demo/forged.stamp"
  # A new folder list comes with a new configuration.
  rm -f build/web/CMakeCache.txt build/web/build.ninja
fi

bash scripts/build.sh web

# playwright-core for the web tests, as the lock file names it.
if [[ ! -d tests/web/node_modules/playwright-core || tests/web/package-lock.json -nt tests/web/node_modules ]]; then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
  touch tests/web/node_modules
fi

if ((build_only)); then
  exit 0
fi
exec node web/serve.mjs build/web "$port"
