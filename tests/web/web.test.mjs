// The browser build in headless Chromium: the page loads and shows the title, the same title
// picture as the desktop build, New Game and walking with held keys, the inventory, saves that
// outlive a reload, and the demo's route replay ending on the desktop's final line.
//
// Run by ctest (label web, tests/web/CMakeLists.txt in the web build) with:
//   DUSKHAVEN_WEB_BUILD    the web build folder (index.html, duskhaven.js/.wasm/.data)
//   DUSKHAVEN_DESKTOP      the desktop program, for the pictures and lines to compare with
//   DUSKHAVEN_WEB_DEMO     the forged demo the web build preloads (a folder holding data/)
//   DUSKHAVEN_ROUTE        the demo's route replay
// The desktop program needs a display (scripts/test.sh gives it a virtual one).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launch } from './browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const { serve } = await import(path.join(here, '../../web/serve.mjs'));

const webBuild = process.env.DUSKHAVEN_WEB_BUILD;
const desktop = process.env.DUSKHAVEN_DESKTOP;
const demo = process.env.DUSKHAVEN_WEB_DEMO;
const route = process.env.DUSKHAVEN_ROUTE;
// Pictures for people to look at: the title, the game after New Game, the inventory.
const shots = process.env.DUSKHAVEN_WEB_SHOTS || path.join(webBuild || '.', 'test-shots');

let server;
let browser;
before(async () => {
  assert.ok(webBuild && fs.existsSync(path.join(webBuild, 'duskhaven.wasm')), 'DUSKHAVEN_WEB_BUILD has no build');
  fs.mkdirSync(shots, { recursive: true });
  server = await serve(webBuild);
  browser = await launch();
});
after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

// The game's page, loaded and running, with the hints that lie over the picture hidden.
async function openGame(query = '', prepare = null) {
  const page = await browser.context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  if (prepare) await page.addInitScript(prepare.fn, prepare.arg);
  await page.goto(server.url + query);
  await page.waitForFunction(() => window.duskhaven && window.duskhaven.state !== 'loading', null, { timeout: 60000 });
  await page.addStyleTag({ content: '#bar, #hint { display: none !important; }' });
  page.problems = problems;
  return page;
}

async function lines(page) {
  return page.evaluate(() => window.duskhaven.lines.slice());
}

async function waitForLine(page, pattern, timeout = 60000) {
  const source = pattern.source;
  await page.waitForFunction((s) => window.duskhaven.lines.some((l) => new RegExp(s).test(l)) ||
                                    window.duskhaven.state !== 'running', source, { timeout, polling: 100 });
  const found = (await lines(page)).find((l) => pattern.test(l));
  assert.ok(found, `no line matching ${pattern}; the program said:\n${(await lines(page)).join('\n')}\n` +
                   (await page.evaluate(() => window.duskhaven.errors.join('\n'))));
  return found;
}

// The engine sees held keys only: each key stays down for several frames.
async function hold(page, key, ms = 150) {
  await page.keyboard.down(key);
  await page.waitForTimeout(ms);
  await page.keyboard.up(key);
  await page.waitForTimeout(150);
}

// PNG bytes decoded into RGBA by the browser itself (no decoder of our own).
async function decodePng(bytes) {
  const page = await browser.context.newPage();
  try {
    const decoded = await page.evaluate(async (b64) => {
      const blob = await (await fetch('data:image/png;base64,' + b64)).blob();
      const image = await createImageBitmap(blob);
      const canvas = new OffscreenCanvas(image.width, image.height);
      const ctx = canvas.getContext('2d');
      ctx.drawImage(image, 0, 0);
      const { data } = ctx.getImageData(0, 0, image.width, image.height);
      // Base64 crosses over to the test far faster than a list of numbers.
      let text = '';
      for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
      return { width: image.width, height: image.height, data: btoa(text) };
    }, Buffer.from(bytes).toString('base64'));
    return { ...decoded, data: Buffer.from(decoded.data, 'base64') };
  } finally {
    await page.close();
  }
}

// What the player sees: the canvas as the page shows it.
async function canvasPicture(page, file) {
  const png = await page.locator('#screen').screenshot({ path: file ? path.join(shots, file) : undefined });
  return decodePng(png);
}

// Pixels of `a` with no pixel of `b` within one pixel of the same place and `tolerance` of the
// same colour: what a scaling filter can move or blend is allowed, a different picture is not.
function mismatches(a, b, tolerance = 12) {
  assert.equal(a.width, b.width);
  assert.equal(a.height, b.height);
  let count = 0;
  for (let y = 0; y < a.height; ++y) {
    for (let x = 0; x < a.width; ++x) {
      const i = (y * a.width + x) * 4;
      let near = false;
      for (let dy = -1; dy <= 1 && !near; ++dy) {
        for (let dx = -1; dx <= 1 && !near; ++dx) {
          const yy = y + dy, xx = x + dx;
          if (yy < 0 || xx < 0 || yy >= b.height || xx >= b.width) continue;
          const j = (yy * b.width + xx) * 4;
          near = Math.abs(a.data[i] - b.data[j]) <= tolerance && Math.abs(a.data[i + 1] - b.data[j + 1]) <= tolerance &&
                 Math.abs(a.data[i + 2] - b.data[j + 2]) <= tolerance;
        }
      }
      if (!near) ++count;
    }
  }
  return count;
}

function litShare(picture) {
  let lit = 0;
  for (let i = 0; i < picture.data.length; i += 4) {
    if (picture.data[i] + picture.data[i + 1] + picture.data[i + 2] > 60) ++lit;
  }
  return lit / (picture.width * picture.height);
}

// The average colour of a rectangle, and how far its pixels stray from it.
function patch(picture, x0, y0, x1, y1) {
  const sum = [0, 0, 0];
  let n = 0;
  for (let y = y0; y < y1; ++y) {
    for (let x = x0; x < x1; ++x) {
      const i = (y * picture.width + x) * 4;
      for (let c = 0; c < 3; ++c) sum[c] += picture.data[i + c];
      ++n;
    }
  }
  const mean = sum.map((s) => s / n);
  let spread = 0;
  for (let y = y0; y < y1; ++y) {
    for (let x = x0; x < x1; ++x) {
      const i = (y * picture.width + x) * 4;
      for (let c = 0; c < 3; ++c) spread = Math.max(spread, Math.abs(picture.data[i + c] - mean[c]));
    }
  }
  return { mean, spread };
}

function differingShare(a, b) {
  let diff = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    if (Math.abs(a.data[i] - b.data[i]) + Math.abs(a.data[i + 1] - b.data[i + 1]) + Math.abs(a.data[i + 2] - b.data[i + 2]) > 30) ++diff;
  }
  return diff / (a.width * a.height);
}

// Runs the desktop program in a scratch folder over the same forged demo; its output and folder.
function runDesktop(args, timeoutMs = 300000) {
  assert.ok(desktop && fs.existsSync(desktop), `no desktop program at ${desktop}`);
  assert.ok(process.env.DISPLAY, 'the desktop program needs a display (DISPLAY is not set)');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'duskhaven-desktop-'));
  return new Promise((resolve, reject) => {
    const child = spawn(desktop, ['--data', demo, '--mute', ...args], { cwd: dir });
    let out = '', err = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { err += d; });
    const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
    child.on('error', reject);
    child.on('close', (code) => {
      clearTimeout(timer);
      if (code !== 0) reject(new Error(`desktop program ended with ${code}: ${err}`));
      else resolve({ out, dir });
    });
  });
}

const idleReplay = 'duskhaven-replay 1\n0\n' + '0.016666666666666666\n'.repeat(40);

function finalLine(text) {
  const m = /^Replay finished .*$/m.exec(text);
  return m ? m[0] : null;
}

test('web_Page.LoadsAndShowsTheTitle', async () => {
  const page = await openGame();
  assert.equal(await page.evaluate(() => window.duskhaven.state), 'running');
  assert.ok(await page.locator('#loading').isHidden(), 'the progress bar is still shown');
  await waitForLine(page, /^OpenGL version OpenGL ES 3\.0/);
  await page.waitForTimeout(1500);
  const title = await canvasPicture(page, 'title.png');
  assert.equal(title.width, 1024);
  assert.ok(litShare(title) > 0.3, `the title is mostly black (${litShare(title)})`);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('web_Page.TitleMatchesTheDesktopTitle', async () => {
  const shot = 'title-engine.png';
  const web = await openGame(
    '?arg=--replay&arg=/tmp/idle.replay&arg=--screenshot-at&arg=30:/tmp/' + shot + '&arg=--exit-after-replay',
    { fn: (text) => { window.duskhavenPrepare = (FS) => FS.writeFile('/tmp/idle.replay', text); }, arg: idleReplay });
  const [desk] = await Promise.all([
    (async () => {
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'duskhaven-idle-'));
      fs.writeFileSync(path.join(dir, 'idle.replay'), idleReplay);
      const run = await runDesktop(['--replay', path.join(dir, 'idle.replay'), '--screenshot-at', `30:${shot}`,
                                    '--exit-after-replay', '--max-fps', '0']);
      return fs.readFileSync(path.join(run.dir, shot));
    })(),
    waitForLine(web, /^Replay finished/),
  ]);
  const webPng = Buffer.from(await web.evaluate((p) => {
    const bytes = window.Module.FS.readFile(p);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }, '/tmp/' + shot), 'base64');
  fs.writeFileSync(path.join(shots, 'title-web-engine.png'), Buffer.from(webPng));
  fs.writeFileSync(path.join(shots, 'title-desktop-engine.png'), desk);
  const a = await decodePng(Buffer.from(webPng));
  const b = await decodePng(desk);
  assert.equal(a.width, 1024);
  assert.equal(a.height, 768);
  assert.ok(litShare(b) > 0.3, 'the desktop title is mostly black');
  // Both ways round: nothing of either picture is missing from the other.
  assert.equal(mismatches(a, b), 0, 'the browser title differs from the desktop title');
  assert.equal(mismatches(b, a), 0, 'the desktop title differs from the browser title');
  await web.close();
});

test('web_Play.NewGameWalkAndInventory', async () => {
  const page = await openGame();
  await page.locator('#screen').click();
  await page.waitForTimeout(600);
  // Down to NEW GAME, Enter: the first room loads.
  await hold(page, 'ArrowDown');
  await hold(page, 'Enter');
  await waitForLine(page, /^Loaded data\/Pl0\/RDP\/ROOM1000\.RDT$/);
  await page.waitForTimeout(1500);
  const standing = await canvasPicture(page, 'game.png');
  assert.ok(litShare(standing) > 0.2, 'the room is mostly black');
  // Walking for a second moves the player: the picture changes.
  await hold(page, 'w', 1000);
  await page.waitForTimeout(500);
  const walked = await canvasPicture(page, 'game-walked.png');
  const moved = differingShare(standing, walked);
  assert.ok(moved > 0.002, `walking changed nothing on the screen (${moved})`);
  // Tab: the inventory, known by its plain backdrop in the bottom right corner.
  await hold(page, 'Tab');
  await page.waitForTimeout(800);
  const inventory = await canvasPicture(page, 'inventory.png');
  const corner = patch(inventory, 960, 720, 1024, 768);
  assert.ok(corner.spread <= 2, `the inventory's corner is not plain (${JSON.stringify(corner)})`);
  // The backdrop's colour as the game's 5-bit pixels hold it: (0, 0, 3 of 31).
  const backdrop = [0, 0, 25];
  assert.ok(corner.mean.every((c, i) => Math.abs(c - backdrop[i]) <= 3),
            `the corner is not the inventory's backdrop (${corner.mean})`);
  assert.deepEqual(page.problems, []);
  // Entering the room wrote the autosave; it reaches the browser's storage.
  await page.waitForFunction(() => window.Module.dhPersisted > 0, null, { timeout: 10000 });
  await page.close();

  // A reload finds it: --load auto goes on in the room it was made in.
  const again = await openGame('?arg=--load&arg=auto');
  await waitForLine(again, /^Loaded data\/Pl0\/RDP\/ROOM1000\.RDT$/);
  assert.equal(await again.evaluate(() => window.duskhaven.state), 'running');
  await again.close();
});

test('web_Replay.RouteEndsOnTheDesktopsFinalLine', { timeout: 600000 }, async () => {
  const fast = ['--replay', route, '--exit-after-replay', '--vsync', 'off', '--max-fps', '0'];
  const web = await openGame('?replay=route&arg=--exit-after-replay&arg=--vsync&arg=off&arg=--max-fps&arg=0');
  const [desk, webLine] = await Promise.all([
    runDesktop(fast, 600000).then((r) => finalLine(r.out)),
    waitForLine(web, /^Replay finished/, 600000),
  ]);
  console.log(`desktop: ${desk}\nweb:     ${webLine}`);
  assert.ok(desk, 'the desktop printed no final line');
  assert.equal(webLine, desk);
  await web.close();
});
