#!/usr/bin/env bash
# Everything CI checks: dependencies, the default build with all tests (unit, gl, e2e; under a
# virtual X server when there is no display), then the same tests in the sanitizer build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh
# The package test builds the Debian package and checks it with these tools.
bash scripts/install-deps.sh scripts/packages-package.txt
bash scripts/build.sh default

run_ctest() {
  if [[ -z "${DISPLAY:-}" ]]; then
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest "$@"
  else
    ctest "$@"
  fi
}

status=0
run_ctest --preset default || status=1

# The browser build and its tests (label web) wherever the web toolchain is there or can be
# installed: headless Chromium plays the page and compares it with the desktop program.
if bash scripts/install-deps.sh scripts/packages-web.txt && command -v emcc >/dev/null \
   && command -v chromium >/dev/null && command -v npm >/dev/null; then
  web_start=$SECONDS
  if bash scripts/web.sh --build-only; then
    run_ctest --preset web || status=1
  else
    status=1
  fi
  echo "The web build and tests took $((SECONDS - web_start)) s."
else
  echo "No web toolchain (scripts/packages-web.txt, node and npm): the web tests are skipped." >&2
fi

# The sanitizer build runs everything again: unit, GL and end-to-end tests (the real program
# under ASan/UBSan); it builds only those test programs and what they start, no benchmarks.
# Mesa loads its software driver with dlopen and unloads it when the last context goes; whatever
# the driver still pointed to then looks leaked, and LeakSanitizer can no longer name the library
# it came from. For the GL and end-to-end tests the driver is loaded up front so that it stays
# resident: its memory stays reachable, and anything left in the GL/X libraries is named and
# matched by tests/lsan.supp (which the asan test preset passes). ASan otherwise insists on being
# loaded first.
bash scripts/build.sh asan --target tests_unit tests_gl tests_e2e
# Unit tests are independent of each other: they run side by side.
ctest --preset asan -L unit -j "$(nproc)" || status=1
(
  export LD_PRELOAD="$(find /usr/lib -path '*/dri/swrast_dri.so' 2>/dev/null | head -n1)"
  export ASAN_OPTIONS="verify_asan_link_order=0"
  # The end-to-end tests watch the program through screenshots taken while keys are held; the
  # sanitizer build draws several times slower, so a test whose window of frames came out short
  # gets one more run.
  run_ctest --preset asan -L 'gl|e2e' --repeat until-pass:2
) || status=1

if ((status != 0)); then
  echo "Some tests failed." >&2
fi
exit "$status"
