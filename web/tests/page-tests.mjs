// The browser build's page tests, in Debian's headless Chromium driven by puppeteer-core:
// the page loads and the menu draws, a scripted match runs through the scenario runner, a save survives
// a reload, a second tab plays without saving, and touch steering works with emulated touch.
// Usage: node page-tests.mjs SITE_DIR SCENARIO_DIR OUT_DIR [TEST_NAME...]
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import os from 'node:os';
import zlib from 'node:zlib';
import puppeteer, { KnownDevices } from 'puppeteer-core';

const [site, scenarios, outDir, ...only] = process.argv.slice(2);
if (!site || !scenarios || !outDir) {
  console.error('usage: node page-tests.mjs SITE_DIR SCENARIO_DIR OUT_DIR [TEST_NAME...]');
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });

// --- a static server for the site, plus the scenario files under /scenarios/ ---------------------------
const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.json': 'application/json', '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json' };
function serve() {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    let base = site;
    let rel = decodeURIComponent(url.pathname);
    if (rel.startsWith('/scenarios/')) {
      base = scenarios;
      rel = rel.slice('/scenarios'.length);
    }
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.resolve(base, '.' + path.normalize(rel));
    if (!file.startsWith(path.resolve(base) + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end('not found');
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// --- PNG pictures: enough of a decoder to look at the screenshots ----------------------------------------
function decodePng(bytes) {
  const buffer = Buffer.from(bytes);
  let pos = 8;
  let width = 0, height = 0, colourType = 0;
  const idat = [];
  while (pos < buffer.length) {
    const length = buffer.readUInt32BE(pos);
    const type = buffer.toString('ascii', pos + 4, pos + 8);
    const body = buffer.subarray(pos + 8, pos + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8) throw new Error('only 8-bit PNGs');
      colourType = body[9];
    } else if (type === 'IDAT') idat.push(body);
    pos += 12 + length;
  }
  const channels = colourType === 6 ? 4 : colourType === 2 ? 3 : 0;
  if (!channels) throw new Error('unexpected PNG colour type ' + colourType);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + x] = v & 255;
    }
  }
  return { width, height, channels, pixels };
}

// A real picture has many colours and no single one covering nearly all of it.
function pictureStats(png) {
  const counts = new Map();
  const { width, height, channels, pixels } = decodePng(png);
  for (let i = 0; i < width * height; i += 7) {
    const o = i * channels;
    const key = ((pixels[o] >> 3) << 10) | ((pixels[o + 1] >> 3) << 5) | (pixels[o + 2] >> 3);
    counts.set(key, (counts.get(key) || 0) + 1);
  }
  const samples = Math.ceil((width * height) / 7);
  const top = Math.max(...counts.values());
  return { colours: counts.size, largestShare: top / samples };
}

// --- the browser ---------------------------------------------------------------------------------------
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
async function launch(profile) {
  const args = ['--headless=new', '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--ignore-gpu-blocklist',
    '--autoplay-policy=no-user-gesture-required', '--window-size=1280,720'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: chromium, headless: true, args, userDataDir: profile,
    defaultViewport: { width: 1280, height: 720 }, protocolTimeout: 300000 });
}

function waitFor(page, expression, timeout, what) {
  return page.waitForFunction(expression, { timeout, polling: 100 }).catch(async (e) => {
    const state = await page.evaluate(() => window.ragbrawl && { state: ragbrawl.state, frames: ragbrawl.frames,
      renames: ragbrawl.renames, stored: ragbrawl.storedRenames, syncs: ragbrawl.syncs, syncError: ragbrawl.syncError,
      log: ragbrawl.log.slice(-8).map((l) => l.slice(0, 200)) }).catch(() => null);
    throw new Error(`${what}: ${e.message}; page: ${JSON.stringify(state)}`);
  });
}

async function openGame(browser, query, options = {}) {
  const page = await browser.newPage();
  if (options.device) await page.emulate(options.device);
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.errors = errors;
  const began = Date.now();
  await page.goto(`${base}/index.html${query || ''}`, { waitUntil: 'load' });
  page.began = began;
  return page;
}

// The game sees keys once a frame; it takes typed text only once the console is open, as for a player.
async function nextFrames(page, count) {
  const now = await page.evaluate(() => ragbrawl.frames);
  await page.waitForFunction(`ragbrawl.frames >= ${now + count}`, { timeout: 30000, polling: 20 });
}
async function typeConsole(page, command) {
  // The console echoes what it ran into the log; a line the game missed (typed while it was still
  // opening) is typed again.
  for (let attempt = 1; ; ++attempt) {
    const seen = await page.evaluate(() => ragbrawl.log.length);
    await page.focus('#canvas');
    await page.keyboard.press('Backquote');
    await nextFrames(page, 3);
    await page.keyboard.type(command, { delay: 5 });
    await page.keyboard.press('Enter');
    await nextFrames(page, 2);
    await page.keyboard.press('Backquote');
    await nextFrames(page, 2);
    const ran = await page.evaluate((n, c) => ragbrawl.log.slice(n).some((l) => l.endsWith('> ' + c)), seen, command);
    if (ran) return;
    if (attempt === 3) throw new Error(`the console never ran "${command}"`);
  }
}

// The player's position, from the console's `dump` (a snapshot of the scene in the log).
async function playerPosition(page) {
  const seen = await page.evaluate(() => ragbrawl.log.length);
  await typeConsole(page, 'dump');
  await waitFor(page, `ragbrawl.log.slice(${seen}).some((l) => l.includes('] dump '))`, 10000, 'no dump');
  const line = await page.evaluate((n) => ragbrawl.log.slice(n).find((l) => l.includes('] dump ')), seen);
  const objects = JSON.parse(line.slice(line.indexOf(': [') + 2));
  const player = objects.find((o) => o.path === 'Player' || String(o.path).endsWith('/Player'));
  if (!player) throw new Error('no Player in the dump');
  return player.position;
}

function parseTrace(text) {
  return text.split('\n').filter((l) => l.trim()).map((l) => JSON.parse(l));
}

// --- the tests -----------------------------------------------------------------------------------------
const tests = {
  async menu(browser) {
    const page = await openGame(browser, '');
    await waitFor(page, 'window.ragbrawl && ragbrawl.frames >= 30', 120000, 'the menu never drew');
    const timing = await page.evaluate(() => ({ firstFrame: ragbrawl.firstFrameAt, args: ragbrawl.args,
      loading: getComputedStyle(document.getElementById('loading')).display }));
    if (timing.loading !== 'none') throw new Error('the loading page is still up');
    const shot = await page.screenshot({ type: 'png' });
    fs.writeFileSync(path.join(outDir, 'menu.png'), shot);
    const stats = pictureStats(shot);
    if (stats.colours < 40 || stats.largestShare > 0.8)
      throw new Error(`the menu screenshot looks blank: ${JSON.stringify(stats)}`);
    if (page.errors.length) throw new Error('page errors: ' + page.errors.join('; '));
    await page.close();
    return `menu drawn ${Math.round(timing.firstFrame)} ms after opening the page; ${stats.colours} colours`;
  },

  async scripted_match(browser) {
    // The desktop's own scenario, unchanged: the menu, a won match, back to the menu, and another.
    const page = await openGame(browser, '?scenario=scenarios/menu_whole_loop.json');
    await waitFor(page, 'window.ragbrawl && ragbrawl.exitCode !== undefined', 240000, 'the scenario never ended');
    const result = await page.evaluate(() => ({ code: ragbrawl.exitCode, trace: ragbrawl.trace(), log: ragbrawl.log }));
    fs.writeFileSync(path.join(outDir, 'menu_whole_loop.jsonl'), result.trace);
    const records = parseTrace(result.trace);
    const expects = records.filter((r) => r.type === 'expect');
    const failed = expects.filter((r) => !r.ok);
    const scenes = records.filter((r) => r.type === 'scene.load').map((r) => r.name);
    if (result.code !== 0) throw new Error(`exit code ${result.code}: ${result.log.slice(-10).join(' | ')}`);
    if (failed.length || expects.length < 5) throw new Error(`expectations: ${JSON.stringify(failed)} of ${expects.length}`);
    if (!scenes.includes('Game') || scenes[scenes.length - 1] !== 'Game' || !scenes.includes('Menu'))
      throw new Error('scene loads: ' + scenes.join(', '));
    if (!records.some((r) => r.type === 'death')) throw new Error('no fighter died');
    await page.close();
    return `${expects.length} expectations held over ${records.length} trace records; scenes ${scenes.join(' > ')}`;
  },

  async save_survives_reload(browser) {
    const page = await openGame(browser, '');
    await waitFor(page, 'window.ragbrawl && ragbrawl.frames >= 10', 120000, 'the menu never drew');
    const renames = await page.evaluate(() => ragbrawl.renames);
    await typeConsole(page, 'pref set money int 4321');
    await waitFor(page, `ragbrawl.renames > ${renames} && ragbrawl.storedRenames >= ragbrawl.renames`, 20000,
      'the save never reached IndexedDB (' + renames + ')');
    await page.reload({ waitUntil: 'load' });
    await waitFor(page, 'window.ragbrawl && ragbrawl.frames >= 10', 120000, 'the menu never drew after the reload');
    const save = await page.evaluate(() => ragbrawl.readSave());
    if (!save || !/"money"[^}]*4321/.test(save)) throw new Error('the save after the reload: ' + save);

    // A second tab sees the save in use and plays without saving.
    const second = await openGame(browser, '');
    await waitFor(second, 'window.ragbrawl && ragbrawl.frames >= 10', 120000, 'the second tab never drew');
    const other = await second.evaluate(() => ({ saving: ragbrawl.saving,
      notice: document.getElementById('notice').textContent, shown: getComputedStyle(document.getElementById('notice')).display }));
    if (other.saving || other.shown === 'none' || !/another tab/.test(other.notice))
      throw new Error('the second tab: ' + JSON.stringify(other));
    await typeConsole(second, 'pref set money int 5');
    await new Promise((r) => setTimeout(r, 1500));
    const syncs = await second.evaluate(() => ragbrawl.syncs);
    if (syncs !== 0) throw new Error('the second tab wrote to IndexedDB');
    await second.close();
    await page.close();
    return 'money 4321 survived the reload; a second tab played without saving';
  },

  async touch_steering(browser) {
    // A phone held sideways; one device pixel per CSS pixel keeps the CPU rasteriser quick.
    const phone = { userAgent: KnownDevices['iPhone 12 Pro landscape'].userAgent,
      viewport: { width: 844, height: 390, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: true } };
    const page = await openGame(browser, '?scene=Game', { device: phone });
    await waitFor(page, 'window.ragbrawl && ragbrawl.frames >= 10', 120000, 'the level never drew');
    const args = await page.evaluate(() => ragbrawl.args);
    if (!args.includes('--touch')) throw new Error('touch controls were not switched on: ' + args.join(' '));
    // Past the countdown, then push the stick forward for a while.
    await waitFor(page, 'performance.now() - ragbrawl.firstFrameAt > 5000', 30000, 'no countdown');
    fs.writeFileSync(path.join(outDir, 'touch-before.png'), await page.screenshot({ type: 'png' }));
    const where = () => playerPosition(page);
    const before = await where();
    const vw = phone.viewport.width, vh = phone.viewport.height;
    const sx = vw * 0.14, sy = vh * 0.72;
    await page.touchscreen.touchStart(sx, sy);
    for (let i = 1; i <= 10; ++i) await page.touchscreen.touchMove(sx, sy - i * 6);
    await new Promise((r) => setTimeout(r, 2500));
    await page.touchscreen.touchEnd();
    const after = await where();
    const shot = await page.screenshot({ type: 'png' });
    fs.writeFileSync(path.join(outDir, 'touch.png'), shot);
    // Forward on the stick walks away from the camera, which starts behind the fighter (towards +z).
    const moved = after[2] - before[2];
    if (!(moved > 0.5)) throw new Error(`the fighter did not walk: ${JSON.stringify(before)} -> ${JSON.stringify(after)}`);
    await page.close();
    return `the joystick walked the fighter ${moved.toFixed(2)} m`;
  },
};

// Measurements, run only when named: the one-against-five match ("Game" at player level 8) with the
// bot playing, frames per second over ten seconds of the fight.
const measurements = {
  async fps(browser) {
    const page = await openGame(browser, '?quality=1');
    await waitFor(page, 'window.ragbrawl && ragbrawl.frames >= 10', 120000, 'the menu never drew');
    await typeConsole(page, 'pref set levelup int 8');
    await typeConsole(page, 'scene Game');
    await typeConsole(page, 'autoplay on');
    await new Promise((r) => setTimeout(r, 5000));
    const [f0, t0] = await page.evaluate(() => [ragbrawl.frames, performance.now()]);
    await new Promise((r) => setTimeout(r, 10000));
    const [f1, t1] = await page.evaluate(() => [ragbrawl.frames, performance.now()]);
    fs.writeFileSync(path.join(outDir, 'fps.png'), await page.screenshot({ type: 'png' }));
    await page.close();
    return `${((1000 * (f1 - f0)) / (t1 - t0)).toFixed(1)} fps at 1280x720, Medium`;
  },
};
for (const name of only) if (measurements[name]) tests[name] = measurements[name];

const server = await serve();
const base = `http://127.0.0.1:${server.address().port}`;
let failures = 0;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'ragbrawl-chromium-'));
const browser = await launch(profile);
try {
  for (const [name, run] of Object.entries(tests)) {
    if (only.length && !only.includes(name)) continue;
    const started = Date.now();
    try {
      const detail = await run(browser);
      console.log(`ok   web.page.${name} (${((Date.now() - started) / 1000).toFixed(1)} s): ${detail}`);
    } catch (e) {
      failures += 1;
      console.log(`FAIL web.page.${name} (${((Date.now() - started) / 1000).toFixed(1)} s): ${e.message}`);
    }
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
process.exit(failures ? 1 : 0);
