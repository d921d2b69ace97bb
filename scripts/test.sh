#!/usr/bin/env bash
# Everything CI checks: dependencies, the default build with all tests (unit, gl, e2e; under a
# virtual X server when there is no display), then the sanitizer build's unit tests.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh
bash scripts/build.sh default

run_ctest() {
  if [[ -z "${DISPLAY:-}" ]]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest "$@"
  else
    ctest "$@"
  fi
}

status=0
run_ctest --preset default || status=1

bash scripts/build.sh asan
ctest --preset asan || status=1

if ((status != 0)); then
  echo "Some tests failed." >&2
fi
exit "$status"
