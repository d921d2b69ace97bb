// Headless Chromium for the web tests: Debian's chromium (or DUSKHAVEN_CHROMIUM), WebGL 2 through
// SwiftShader, and nothing that reaches for the network on its own.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

export function findChromium() {
  if (process.env.DUSKHAVEN_CHROMIUM) return process.env.DUSKHAVEN_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no Chromium found on PATH (set DUSKHAVEN_CHROMIUM)');
}

export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'duskhaven-chromium-'));
  // A persistent context on a fresh profile: the page's IndexedDB lives as long as the browser.
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    viewport: { width: 1024, height: 768 },
    args: [
      '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
      '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--autoplay-policy=no-user-gesture-required',
    ],
  });
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}
