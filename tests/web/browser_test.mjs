// The browser build in Debian's headless chromium, driven by puppeteer-core:
//  1. the autopilot wins level 1, read from the game's log on the console; the game's own
//     screenshot (read back from the page's file system) shows the world: neither black nor
//     one colour; a screenshot of the page is kept for people to look at;
//  2. a reload keeps the progress: the saved file is the same, and the game reads it back
//     (level 2 is the highest unlocked);
//  3. a start that fails once the window is up is told on the page, and a context the
//     browser takes away stops the game, with no GL call after either;
//  4. a phone-sized view: sideways the first touch starts the sound and goes full screen,
//     upright the page asks to turn the phone; both screenshotted for people to look at;
//  and no page throws, and WebGL refuses no call, anywhere in the run.
// Usage: node browser_test.mjs URL OUT_DIR
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [base, outDir] = process.argv.slice(2);
if (!base || !outDir) {
  console.error('usage: node browser_test.mjs URL OUT_DIR');
  process.exit(2);
}
fs.mkdirSync(outDir, {recursive: true});
const levelTimeoutMs = Number(process.env.TE_WEB_LEVEL_TIMEOUT_MS || 900000);

// Sound waits for a gesture, as on a phone: the first touch must start it.
const args = ['--use-angle=swiftshader', '--use-gl=angle', '--enable-unsafe-swiftshader',
              '--ignore-gpu-blocklist',
              '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
              '--disable-backgrounding-occluded-windows'];
// The sandbox needs user namespaces that root may not have; only root goes without.
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args,
  protocolTimeout: levelTimeoutMs + 60000,
});

let failures = 0;
// WebGL's complaints (a refused draw, a GL error) from every page, reported at the end: a
// refused draw leaves the world undrawn while the rest of the page looks alive.
const glComplaints = new Map();
// Exceptions thrown in a page (a GL call on a context that is gone, for one).
const pageErrors = [];
function check(ok, what) {
  console.log((ok ? 'ok: ' : 'FAILED: ') + what);
  if (!ok) failures++;
}

// One page with the game's log collected; `waitFor(re)` resolves with the first matching line.
async function openGame(query, viewport) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const lines = [];
  const waiters = [];
  page.on('console', (msg) => {
    // The game's log lines carry their level first ("[info] ..."); matched without it.
    const text = msg.text().replace(/^\[(info|warning|error|debug)\] /, '');
    lines.push(text);
    if (/GL_INVALID|WebGL: |WebGL warning/.test(text)) {
      const key = text.replace(/^\[\.WebGL-0x[0-9a-f]+\]\s*/, '');
      glComplaints.set(key, (glComplaints.get(key) || 0) + 1);
    }
    if (!/^(Autopilot|Scene|Stopped|page:|host|Level|Screenshot|stats|OpenGL)/.test(text) &&
        msg.type() !== 'error')
      return;
    console.log('  [game] ' + text);
    for (const w of waiters.slice())
      if (w.re.test(text)) { waiters.splice(waiters.indexOf(w), 1); w.resolve(text); }
  });
  page.on('pageerror', (e) => {
    console.log('  [page error] ' + e.message);
    pageErrors.push(e.message);
  });
  const waitFor = (re, ms) => {
    const found = lines.find((l) => re.test(l));
    if (found) return Promise.resolve(found);
    return new Promise((resolve, reject) => {
      const w = {re, resolve};
      waiters.push(w);
      setTimeout(() => reject(new Error('timed out waiting for ' + re)), ms);
    });
  };
  const started = Date.now();
  await page.goto(base + '/index.html' + query, {waitUntil: 'load'});
  return {page, lines, waitFor, started};
}

// Reads a PNG of the page's file system and measures it in the page: mean brightness and the
// number of distinct colours (of 4096 buckets).
async function measurePng(page, file) {
  return page.evaluate(async (file) => {
    const bytes = Module.FS.readFile(file);
    const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
    const c = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = c.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    const d = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const buckets = new Set();
    let sum = 0;
    for (let i = 0; i < d.length; i += 4) {
      sum += d[i] + d[i + 1] + d[i + 2];
      buckets.add(((d[i] >> 4) << 8) | ((d[i + 1] >> 4) << 4) | (d[i + 2] >> 4));
    }
    return {width: bitmap.width, height: bitmap.height, mean: sum / (3 * d.length / 4),
            colours: buckets.size};
  }, file);
}

try {
  // 1. Level 1 by the autopilot, in a desktop-sized page.
  const run = await openGame('?level=1&autopilot&autopilot-levels=1&offline&stats&screenshot=won.png',
                             {width: 1280, height: 720});
  const loaded = await run.waitFor(/^Scene 'GamePlay' loaded\./, 120000);
  const firstFrameMs = await run.page.evaluate(() => performance.now());
  console.log('time to the first frame: ' + (firstFrameMs / 1000).toFixed(2) + ' s (' + loaded + ')');
  const won = await run.waitFor(/^Autopilot: level 1 complete at frame \d+/, levelTimeoutMs);
  check(true, won);
  await run.waitFor(/^Screenshot written to \/data\/won\.png/, 60000);
  await new Promise((r) => setTimeout(r, 500));
  await run.page.screenshot({path: path.join(outDir, 'level1-won-1280x720.png')});
  const shot = await measurePng(run.page, '/data/won.png');
  console.log('game screenshot: ' + JSON.stringify(shot));
  check(shot.width === 1280 && shot.height === 720, 'the screenshot is of the whole 1280x720 canvas');
  check(shot.mean > 20 && shot.colours > 64, 'the screenshot shows the world (not black, not one colour)');
  await run.waitFor(/^page: the game ended with status 0/, 60000);
  for (const l of run.lines.filter((l) => l.startsWith('stats:'))) console.log('browser ' + l);
  // The save reaches IndexedDB before the page goes.
  await run.page.waitForFunction(() => !Module.teDataBusy(), {timeout: 30000});
  const saved = await run.page.evaluate(() => Array.from(Module.FS.readFile('/data/SavedGame.gd')));

  // 2. Reloaded: the same progress, read back by the game before its first scene.
  const again = await openGame('?level=3&frames=30&offline', {width: 1280, height: 720});
  const told = await again.waitFor(/^Level 3 is not unlocked yet/, 120000);
  check(/highest unlocked: 2\)/.test(told), 'after a reload the game reads the progress back: ' + told);
  await again.waitFor(/^page: the game ended/, 120000);
  const reread = await again.page.evaluate(() => Array.from(Module.FS.readFile('/data/SavedGame.gd')));
  check(saved.length > 0 && Buffer.from(saved).equals(Buffer.from(reread)),
        'the progress file is the same after the reload (' + saved.length + ' bytes)');
  await run.page.close();
  await again.page.close();

  // 3. A start that fails after the window is up: the page says why, and nothing calls GL
  //    on the context the game let go of.
  const broken = await openGame('?scene=NoSuchScene&offline', {width: 1280, height: 720});
  await broken.waitFor(/tycoon-express: scene 'NoSuchScene' is not in the build list/, 120000);
  await new Promise((r) => setTimeout(r, 1000));
  const said = await broken.page.evaluate(() => {
    const m = document.getElementById('message');
    return getComputedStyle(m).display !== 'none' ? m.textContent : '';
  });
  check(/NoSuchScene/.test(said), 'a failed start is told on the page: ' + said);
  await broken.page.close();

  // The browser takes the context away mid-level: the game stops at its next frame.
  const lost = await openGame('?level=1&offline', {width: 640, height: 360});
  await lost.waitFor(/^Scene 'GamePlay' loaded\./, 120000);
  await new Promise((r) => setTimeout(r, 2000));
  await lost.page.evaluate(() =>
    document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context')
        .loseContext());
  const stopped = await lost.waitFor(/^The graphics context was lost/, 30000);
  await lost.waitFor(/^page: the game ended/, 30000);
  check(true, 'a lost context stops the game: ' + stopped);
  await lost.page.close();

  // 4. A phone held sideways, and upright (the page asks to turn it). Sideways, the first
  //    touch starts the sound and goes full screen.
  const touchState = (page) => page.evaluate(() => ({
    audio: (Module.SDL2 && Module.SDL2.audioContext) ? Module.SDL2.audioContext.state : 'none',
    fullScreen: !!document.fullscreenElement,
    rotateNote: getComputedStyle(document.getElementById('rotate')).display !== 'none',
  }));
  for (const [w, h] of [[844, 390], [390, 844]]) {
    const phone = await openGame('?level=1&frames=600&offline',
                                 {width: w, height: h, isMobile: true, hasTouch: true,
                                  deviceScaleFactor: 1});
    await phone.waitFor(/^Scene 'GamePlay' loaded\./, 120000);
    await new Promise((r) => setTimeout(r, 3000));
    const before = await touchState(phone.page);
    if (w > h) {
      check(!before.rotateNote, `${w}x${h}: no note to turn the phone`);
      check(before.audio === 'suspended' && !before.fullScreen,
            `${w}x${h}: before a touch the sound waits and the page is not full screen ` +
                JSON.stringify(before));
      await phone.page.touchscreen.tap(w / 2, h - 20);
      await new Promise((r) => setTimeout(r, 1500));
      const after = await touchState(phone.page);
      check(after.audio === 'running' && after.fullScreen,
            `${w}x${h}: the first touch starts the sound and goes full screen ` +
                JSON.stringify(after));
    } else {
      check(before.rotateNote, `${w}x${h}: upright, the page asks to turn the phone`);
    }
    await phone.page.screenshot({path: path.join(outDir, `phone-${w}x${h}.png`)});
    await phone.page.close();
  }
} catch (e) {
  console.log('FAILED: ' + e.message);
  failures++;
} finally {
  await browser.close();
}
for (const [text, n] of glComplaints) console.log(`  [webgl] ${n}x ${text}`);
check(glComplaints.size === 0, 'WebGL refused no call and reported no error');
check(pageErrors.length === 0, 'no page threw (' + pageErrors.length + ' errors)');
console.log(failures ? `browser test: ${failures} failure(s)` : 'browser test: all passed');
process.exit(failures ? 1 : 0);
