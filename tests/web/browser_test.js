#!/usr/bin/env node
// Plays the web build of the game in headless Chromium as a phone player would: serves the built page, plays
// the first level to a win by touch (the browser's own touch emulation), photographs an IK moment with its
// handles, taps next on the replay, reloads the page and checks that the save file on the browser's
// persistent storage holds the progress. The game tells the page where its handles and markers are
// (window.slowstrikeProbe); everything it is given comes through touch events.
//
//   node browser_test.js [--build-dir DIR] [--results DIR] [--serve-script FILE] [--chromium FILE]
//                        [--viewport WxH@SCALE]
//
// Exit status 0 when every step passed, 1 with the failed step named otherwise. The results folder keeps the
// screenshot, the page's console log and a summary with the measured times.
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch (e) {
  console.error('web test: FAIL: puppeteer-core is not installed; run tests/web/setup.sh');
  process.exit(1);
}

const repo = path.resolve(__dirname, '..', '..');
const SAVE_FILE = 'SaveData/UserData/user_data.txt';

function parseArgs(argv) {
  const options = {
    buildDir: process.env.SLOWSTRIKE_WEB_OUT || path.join(repo, 'build', 'web', 'out'),
    results: path.join(repo, 'build', 'web-test-results'),
    serveScript: path.join(repo, 'scripts', 'web', 'serve.py'),
    chromium: process.env.CHROMIUM || '/usr/bin/chromium',
    viewport: '390x844@1',
  };
  const names = {
    '--build-dir': 'buildDir',
    '--results': 'results',
    '--serve-script': 'serveScript',
    '--chromium': 'chromium',
    '--viewport': 'viewport',
  };
  for (let i = 0; i < argv.length; i += 2) {
    const key = names[argv[i]];
    if (!key || i + 1 >= argv.length) throw new Error(`unknown or incomplete argument "${argv[i]}"`);
    options[key] =
        path.isAbsolute(argv[i + 1]) || key === 'viewport' ? argv[i + 1] : path.resolve(argv[i + 1]);
  }
  const m = /^(\d+)x(\d+)@(\d+(?:\.\d+)?)$/.exec(options.viewport);
  if (!m) throw new Error(`--viewport wants WxH@SCALE, not "${options.viewport}"`);
  options.viewport = {width: Number(m[1]), height: Number(m[2]), scale: Number(m[3])};
  return options;
}

// Every step has its own time limit, so a hang names the step that hung.
class StepFailure extends Error {}

async function withTimeout(seconds, what, body) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer =
        setTimeout(() => reject(new StepFailure(`${what}: no result within ${seconds} s`)), seconds * 1000);
  });
  try {
    return await Promise.race([body(), limit]);
  } finally {
    clearTimeout(timer);
  }
}

function sleep(ms) { return new Promise((resolve) => setTimeout(resolve, ms)); }

function checkBuild(dir) {
  const missing = [];
  const files = fs.existsSync(dir) ? fs.readdirSync(dir) : [];
  if (!files.includes('index.html')) missing.push('index.html');
  for (const ext of ['.js', '.wasm']) {
    if (!files.some((f) => f.endsWith(ext))) missing.push(`a ${ext} file`);
  }
  if (missing.length > 0) {
    throw new StepFailure(
        `the web build is missing in ${dir} (no ${missing.join(', ')}): build it with scripts/web/build.sh`);
  }
}

// Starts the web build's own server on a free port and waits for the address it prints.
function startServer(serveScript, buildDir, log) {
  if (!fs.existsSync(serveScript)) throw new StepFailure(`the server script ${serveScript} does not exist`);
  const server = childProcess.spawn(
      'python3', [serveScript, '--port', '0', '--dir', buildDir], {stdio: ['ignore', 'pipe', 'pipe']});
  // Also when the test itself is stopped (a time limit, Ctrl-C): no server outlives it.
  process.on('exit', () => stopServer(server));
  const url = new Promise((resolve, reject) => {
    let seen = '';
    const look = (chunk) => {
      const text = chunk.toString();
      log.write(`[server] ${text}`);
      seen += text;
      const m = /https?:\/\/[\w.\-\[\]:]+(?::\d+)?\/\S*/.exec(seen);
      if (m) resolve(m[0]);
    };
    server.stdout.on('data', look);
    server.stderr.on('data', look);
    server.on(
        'exit',
        (code) =>
            reject(new StepFailure(`the server stopped (status ${code}) before it printed an address`)));
    server.on('error', (e) => reject(new StepFailure(`the server could not start: ${e.message}`)));
  });
  return {server, url};
}

function stopServer(server) {
  if (!server || server.exitCode !== null) return;
  server.kill('SIGTERM');
}

// The probe state as the game published it at the end of its last frame, with the canvas's place on the page.
function readProbe(page) {
  return page.evaluate(() => {
    const probe = globalThis.slowstrikeProbe;
    if (!probe) return null;
    const canvas = (globalThis.Module && globalThis.Module.canvas) || document.querySelector('canvas');
    const rect = canvas ? canvas.getBoundingClientRect() : {left: 0, top: 0};
    return Object.assign({}, probe, {canvasLeft: rect.left, canvasTop: rect.top});
  });
}

async function waitForProbe(page, what, predicate, seconds) {
  return withTimeout(seconds, what, async () => {
    for (;;) {
      const probe = await readProbe(page);
      if (probe && predicate(probe)) return probe;
      await sleep(30);
    }
  });
}

// Waits until the game has run at least `frames` more frames.
async function framesPass(page, frames) {
  const start = await readProbe(page);
  const target = (start ? start.frame : 0) + frames;
  await waitForProbe(page, `waiting for ${frames} frames`, (p) => p.frame >= target, 30);
}

// The save file as IndexedDB holds it: the emscripten file system keeps every file of a persistent folder as
// a record of its database, keyed by the file's full path.
function readStoredSave(page) {
  return page.evaluate(async (saveFile) => {
    const dbs = indexedDB.databases ? await indexedDB.databases() : [];
    for (const info of dbs) {
      const db = await new Promise((resolve, reject) => {
        const r = indexedDB.open(info.name);
        r.onsuccess = () => resolve(r.result);
        r.onerror = () => reject(r.error);
      });
      try {
        for (const storeName of db.objectStoreNames) {
          const found = await new Promise((resolve, reject) => {
            const store = db.transaction(storeName, 'readonly').objectStore(storeName);
            const cursor = store.openCursor();
            cursor.onerror = () => reject(cursor.error);
            cursor.onsuccess = () => {
              const c = cursor.result;
              if (!c) return resolve(null);
              if (typeof c.key === 'string' && c.key.endsWith('/' + saveFile) && c.value &&
                  c.value.contents) {
                return resolve({key: c.key, text: new TextDecoder().decode(c.value.contents)});
              }
              c.continue();
            };
          });
          if (found) return Object.assign(found, {database: info.name});
        }
      } finally {
        db.close();
      }
    }
    return null;
  }, SAVE_FILE);
}

function savedLevelOf(stored) {
  if (!stored) return null;
  try {
    return JSON.parse(stored.text).level;
  } catch (e) {
    return null;
  }
}

// One finger of the browser's touch emulation, in CSS pixels of the canvas.
class Finger {
  constructor(cdp) {
    this.cdp = cdp;
    this.down = false;
  }
  async send(type, at, probe) {
    const touchPoints = at ? [{x: probe.canvasLeft + at[0], y: probe.canvasTop + at[1], id: 1}] : [];
    await this.cdp.send('Input.dispatchTouchEvent', {type, touchPoints});
  }
  async press(at, probe) {
    this.at = at;
    this.down = true;
    await this.send('touchStart', at, probe);
  }
  async move(at, probe) {
    this.at = at;
    await this.send('touchMove', at, probe);
  }
  async release() {
    if (!this.down) return;
    this.down = false;
    await this.send('touchEnd', null, null);
  }
}

const distance = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1]);
const lerp = (a, b, t) => [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t];

// The distance from p to the segment a-b.
function distanceToSegment(p, a, b) {
  const ab = [b[0] - a[0], b[1] - a[1]];
  const length2 = ab[0] * ab[0] + ab[1] * ab[1];
  const t =
      length2 > 0 ? Math.min(1, Math.max(0, ((p[0] - a[0]) * ab[0] + (p[1] - a[1]) * ab[1]) / length2)) : 0;
  return distance(p, [a[0] + ab[0] * t, a[1] + ab[1] * t]);
}

// A drag passing closer than this share of the canvas width to the shield's centre runs into it.
const SHIELD_REACH = 0.12;

// A drag, frame by frame, so that the limb takes the same path at any frame rate: onto the weak point, on
// past it, then a still hold. Short, because the enemy keeps moving in slow motion on the real clock and a
// slow page makes every frame long.
const DRAG_FRAMES = 6;
const PUSH_FRAMES = 8;
const HOLD_FRAMES = 12;
// A block pulls the limb back to its animation over 0.4 s; a press before that is undone by it.
const AFTER_BLOCK_SECONDS = 0.5;

// Waits until the game's clock has moved on by `seconds`, and at least one frame.
async function gameTimePasses(page, seconds) {
  const start = await readProbe(page);
  await waitForProbe(
      page, `waiting for ${seconds} s of the game's clock`,
      (p) => p.frame > start.frame && p.unscaledTime >= start.unscaledTime + seconds, 30);
}

// One IK moment: drags the handle nearest to the weak point onto it and a little past it, until the strike
// is accepted (every handle goes away); a drag across the shield comes last. A drag that is let go (a
// block) or that does not reach tries the next handle, then longer drags.
async function playMoment(page, finger, log, onMoment) {
  for (let attempt = 0; attempt < 12; ++attempt) {
    const probe = await waitForProbe(
        page, 'an IK moment with handles and a weak point',
        (p) => p.ikMoment && !p.handleHeld && p.handles.length > 1 && p.marker, 60);
    if (attempt === 0 && onMoment) await onMoment(probe);
    const shieldReach = SHIELD_REACH * probe.canvas[0];
    const rank = (h) =>
        (probe.shield && distanceToSegment(probe.shield, h, probe.marker) < shieldReach ? 1e6 : 0) +
        distance(h, probe.marker);
    const handles = probe.handles.slice().sort((a, b) => rank(a) - rank(b));
    const from = handles[attempt % handles.length];
    const aim = probe.marker;
    const beyond = 0.4 * (1 + Math.floor(attempt / handles.length));
    const pushTo = [aim[0] + (aim[0] - from[0]) * beyond, aim[1] + (aim[1] - from[1]) * beyond];
    log.write(`[test] frame ${probe.frame}: drag from ${from} to the weak point ${aim}\n`);
    await finger.press(from, probe);
    await framesPass(page, 2);
    let now = await readProbe(page);
    if (!now.handleHeld) {
      await finger.release();
      log.write(`[test] the press at ${from} took no handle\n`);
      await framesPass(page, 3);
      continue;
    }
    const path = [];
    for (let i = 1; i <= DRAG_FRAMES; ++i) path.push(lerp(from, aim, i / DRAG_FRAMES));
    for (let i = 1; i <= PUSH_FRAMES; ++i) path.push(lerp(aim, pushTo, i / PUSH_FRAMES));
    for (let i = 0; i < HOLD_FRAMES; ++i) path.push(null);
    let outcome = 'no contact';
    for (const at of path) {
      if (at) await finger.move(at, probe);
      await framesPass(page, 1);
      now = await readProbe(page);
      if (now.fighterHit) {
        outcome = 'hit by the enemy';
      } else if (now.handles.length === 0) {
        outcome = 'struck';
      } else if (!now.handleHeld) {
        outcome = 'let go';
      }
      if (outcome !== 'no contact') break;
    }
    await finger.release();
    log.write(`[test] frame ${now.frame}: ${outcome}\n`);
    if (outcome === 'hit by the enemy') {
      throw new StepFailure(`the enemy's blow landed during the drag from ${from} to ${aim}`);
    }
    if (outcome === 'struck') return;
    if (outcome === 'let go') {
      await gameTimePasses(page, AFTER_BLOCK_SECONDS);
    } else {
      await framesPass(page, 3);
    }
  }
  throw new StepFailure('no drag of any handle struck the enemy');
}

// Frames of the game and of the page over a few seconds of wall time.
async function measureFrameRate(page, seconds) {
  return page.evaluate(async (ms) => {
    const first = globalThis.slowstrikeProbe ? globalThis.slowstrikeProbe.frame : 0;
    let painted = 0;
    const start = performance.now();
    await new Promise((resolve) => {
      const tick = () => {
        ++painted;
        if (performance.now() - start < ms)
          requestAnimationFrame(tick);
        else
          resolve();
      };
      requestAnimationFrame(tick);
    });
    const elapsed = (performance.now() - start) / 1000;
    const last = globalThis.slowstrikeProbe ? globalThis.slowstrikeProbe.frame : 0;
    return {gameFps: (last - first) / elapsed, animationFrameFps: painted / elapsed};
  }, seconds * 1000);
}

async function main() {
  // A stop from outside ends the run by process.exit, whose handlers close Chromium and the server.
  process.on('SIGTERM', () => process.exit(143));
  process.on('SIGINT', () => process.exit(130));
  const started = Date.now();
  const options = parseArgs(process.argv.slice(2));
  fs.mkdirSync(options.results, {recursive: true});
  const logPath = path.join(options.results, 'page-console.log');
  const log = fs.createWriteStream(logPath);
  const summary = {viewport: options.viewport};
  let step = 'checking the build';
  let browser = null;
  let server = null;
  const say = (text) => console.log(`web test: ${text}`);
  try {
    checkBuild(options.buildDir);

    step = 'starting the server';
    const serving = startServer(options.serveScript, options.buildDir, log);
    server = serving.server;
    const url = await withTimeout(30, step, () => serving.url);
    say(`serving ${options.buildDir} at ${url}`);

    step = 'starting Chromium';
    browser = await withTimeout(60, step, () => puppeteer.launch({
      executablePath: options.chromium,
      headless: true,
      args: [
        '--use-gl=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--no-sandbox',
        '--autoplay-policy=no-user-gesture-required'
      ],
    }));
    const page = await browser.newPage();
    page.setDefaultTimeout(60000);
    page.on('console', (m) => log.write(`[console.${m.type()}] ${m.text()}\n`));
    page.on('pageerror', (e) => log.write(`[pageerror] ${e.message}\n`));
    page.on(
        'requestfailed',
        (r) => log.write(`[requestfailed] ${r.url()} ${r.failure() && r.failure().errorText}\n`));
    await page.setViewport({
      width: options.viewport.width,
      height: options.viewport.height,
      deviceScaleFactor: options.viewport.scale,
      isMobile: true,
      hasTouch: true
    });
    const cdp = await page.createCDPSession();
    const finger = new Finger(cdp);

    step = 'loading the page to its first frame';
    await withTimeout(120, step, () => page.goto(url, {waitUntil: 'load'}));
    await waitForProbe(page, step, () => true, 180);
    summary.firstFrameMs = await page.evaluate(() => globalThis.slowstrikeFirstFrameMs);
    summary.crossOriginIsolated = await page.evaluate(() => globalThis.crossOriginIsolated);
    say(`first frame ${Math.round(summary.firstFrameMs)} ms after the page started`);

    step = 'starting level 1 from a fresh save';
    let probe = await waitForProbe(page, step, (p) => p.levelName !== '', 60);
    if (probe.level !== 0 || probe.savedLevel !== 0) {
      throw new StepFailure(
          `a fresh browser profile should start at level counter 0, the game says ${probe.level}` +
          ` and its save ${probe.savedLevel}`);
    }
    const firstLevel = probe.levelName;

    step = 'winning level 1 by touch';
    const screenshot = path.join(options.results, 'ik-moment.png');
    let moments = 0;
    let losses = 0;
    await withTimeout(900, step, async () => {
      for (;;) {
        const now = await readProbe(page);
        if (now.screen === 'Success') return;
        if (now.screen === 'Failed') {
          // On a starved machine (a few frames a second) the enemy's blow may land before a drag is done;
          // a player would simply play the level again, and so does the test, a few times at most.
          if (++losses >= 3) throw new StepFailure(`the fail screen came up ${losses} times`);
          say(`the enemy's blow landed first (loss ${losses}); playing level 1 again`);
          await waitForProbe(page, 'the level starting again after a loss', (p) => p.screen !== 'Failed', 180);
          continue;
        }
        if (now.ikMoment && now.handles.length > 1 && !now.handleHeld && now.marker) {
          ++moments;
          await playMoment(page, finger, log, moments > 1 ? null : async (p) => {
            await page.screenshot({path: screenshot});
            say(`IK moment at frame ${p.frame} with ${p.handles.length} handles: screenshot ${screenshot}`);
          });
        }
        await sleep(30);
      }
    });
    say(`the success screen is up after ${moments} IK moments`);

    step = 'tapping next on the replay';
    probe = await waitForProbe(page, step, (p) => p.nextButton, 60);
    await framesPass(page, 30);  // a moment of the replay, as a player watches it
    probe = await readProbe(page);
    await finger.press(probe.nextButton, probe);
    await framesPass(page, 2);
    await finger.release();

    step = 'storing the progress';
    probe =
        await waitForProbe(page, 'the game writing level 1 to its save file', (p) => p.savedLevel === 1, 60);
    const stored = await withTimeout(60, 'the save file reaching IndexedDB', async () => {
      for (;;) {
        const s = await readStoredSave(page);
        if (savedLevelOf(s) === 1) return s;
        await sleep(250);
      }
    });
    say(`IndexedDB "${stored.database}" holds ${stored.key}: ${stored.text.trim()}`);

    step = 'reloading the page';
    await withTimeout(120, step, () => page.reload({waitUntil: 'load'}));
    probe = await waitForProbe(
        page, 'the game after the reload', (p) => p.levelName !== '' && p.savedLevel !== null, 180);
    if (probe.savedLevel !== 1 || probe.level !== 1) {
      throw new StepFailure(
          `after the reload the save file says level ${probe.savedLevel} and the game plays` +
          ` level counter ${probe.level}, not 1`);
    }
    if (probe.levelName === firstLevel)
      throw new StepFailure(`after the reload ${firstLevel} is played again`);
    const reloaded = await readStoredSave(page);
    if (savedLevelOf(reloaded) !== 1) {
      throw new StepFailure(`after the reload IndexedDB holds ${reloaded ? reloaded.text : 'no save file'}`);
    }
    say(`after the reload the save says level 1 and ${probe.levelName} is played`);

    // Measured on the next level's walk-in, so that the first level's IK moment does not wait for it.
    step = 'measuring the frame rate';
    Object.assign(summary, await withTimeout(30, step, () => measureFrameRate(page, 5)));
    say(`${summary.gameFps.toFixed(1)} game frames per second (${summary.animationFrameFps.toFixed(1)}` +
        ` animation frames) at ${options.viewport.width}x${options.viewport.height} CSS pixels,` +
        ` scale ${options.viewport.scale}`);


    summary.wallSeconds = (Date.now() - started) / 1000;
    summary.screenshot = screenshot;
    fs.writeFileSync(path.join(options.results, 'summary.json'), JSON.stringify(summary, null, 2) + '\n');
    say(`PASS in ${summary.wallSeconds.toFixed(1)} s (summary in ${
        path.join(options.results, 'summary.json')})`);
    return 0;
  } catch (e) {
    const reason = e instanceof StepFailure ? e.message : (e && e.stack) || String(e);
    console.error(`web test: FAIL while ${step}: ${reason}`);
    console.error(`web test: the page's console is in ${logPath}`);
    return 1;
  } finally {
    if (browser) {
      await withTimeout(30, 'closing Chromium', () => browser.close()).catch(() => {
        const chromium = browser.process();
        if (chromium) chromium.kill('SIGKILL');
      });
    }
    stopServer(server);
    log.end();
  }
}

main().then((status) => process.exit(status), (e) => {
  console.error(`web test: FAIL: ${e && e.stack}`);
  process.exit(1);
});
