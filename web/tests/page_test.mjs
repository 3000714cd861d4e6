// The page in headless Chromium (or Firefox: VK_BROWSER=firefox) against the
// native program: the same trace, the same pixels after the page's scaling,
// the same sound, and the keys and options a person uses.
//   VK_NATIVE=build/vornalisk VK_PAGE_DIR=build-web node --test web/tests/page_test.mjs
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {browserName, launch, serve} from './browser.mjs';

const native = path.resolve(process.env.VK_NATIVE || 'build/vornalisk');
const pageDir = path.resolve(process.env.VK_PAGE_DIR || 'build-web');
const kPictures = 400;      // the trace compared: the first pictures, text and tunnel
const kSoundSeconds = 5;    // the sound compared
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vk-page-test-'));
const downloads = path.join(work, 'downloads');
fs.mkdirSync(downloads);
let server, browser;

// The native program's run with these options, stopped (SIGTERM) once it
// has written `pictures` frames; made once for each name.
const references = new Map();
function nativeReference(name, options, pictures) {
  if (!references.has(name)) references.set(name, runNative(name, options, pictures));
  return references.get(name);
}
async function runNative(name, options, pictures) {
  const dir = path.join(work, name), frames = path.join(dir, 'frames');
  fs.mkdirSync(dir);
  const env = {...process.env};
  delete env.ULTRASND;
  const child = spawn(native, ['--headless', ...options, '--trace', path.join(dir, 'trace.tsv'),
                               '--wav', path.join(dir, 'show.wav'), '--frames', frames],
                      {env, stdio: ['ignore', 'ignore', 'ignore']});
  const ended = new Promise((resolve) => child.on('exit', resolve));
  const written = () => fs.existsSync(frames) && fs.readdirSync(frames).length >= pictures;
  for (let exited = false; !exited && !written();)
    exited = await Promise.race([ended.then(() => true),
                                 new Promise((r) => setTimeout(() => r(false), 50))]);
  child.kill('SIGTERM');
  await ended;
  return {
    trace: fs.readFileSync(path.join(dir, 'trace.tsv'), 'utf8').split('\n'),
    wav: fs.readFileSync(path.join(dir, 'show.wav')),
    frame: (n) => decodePng(fs.readFileSync(
        path.join(frames, `frame-${String(n).padStart(6, '0')}.png`))),
  };
}

// 8-bit RGB, RGBA or paletted PNG, not interlaced, to RGB bytes.
function decodePng(file) {
  let width = 0, height = 0, type = 0, palette = null;
  const idat = [];
  for (let at = 8; at < file.length;) {
    const length = file.readUInt32BE(at), kind = file.toString('latin1', at + 4, at + 8);
    const data = file.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = data.readUInt32BE(0), height = data.readUInt32BE(4), type = data[9];
      assert.equal(data[8], 8, 'bit depth');
      assert.equal(data[12], 0, 'interlace');
    } else if (kind === 'PLTE') palette = data;
    else if (kind === 'IDAT') idat.push(data);
    at += 12 + length;
  }
  const bpp = {2: 3, 6: 4}[type] ?? 1;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * bpp, rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1);
    for (let x = 0; x < stride; ++x) {
      const a = x >= bpp ? rows[y * stride + x - bpp] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= bpp && y > 0 ? rows[(y - 1) * stride + x - bpp] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predict = [0, a, b, (a + b) >> 1,
                       pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      rows[y * stride + x] = (line[x] + predict) & 0xFF;
    }
  }
  if (type === 2) return {width, height, rgb: rows};
  if (type === 6) {
    const rgb = Buffer.alloc(width * height * 3);
    for (let i = 0; i < width * height; ++i) rows.copy(rgb, i * 3, i * 4, i * 4 + 3);
    return {width, height, rgb};
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) palette.copy(rgb, i * 3, rows[i] * 3, rows[i] * 3 + 3);
  return {width, height, rgb};
}

// A new tab whose page keeps the trace's rows (window.vornalisk.trace).
async function newPage() {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => { window.vornaliskTrace = true; });
  return page;
}

// `prepare` runs in the page before its own scripts.
async function openPage(query, {recordSeconds = 0, prepare = null, drawing = null} = {}) {
  const page = await newPage();
  await page.setViewport({width: 1024, height: 768});
  if (prepare) await page.evaluateOnNewDocument(prepare);
  if (drawing) await page.evaluateOnNewDocument((d) => { window.vornaliskDrawing = d; }, drawing);
  if (recordSeconds)
    await page.evaluateOnNewDocument((s) => { window.vornaliskRecordSeconds = s; }, recordSeconds);
  await page.goto(server.url + query);
  return page;
}

// The picture on the canvas, taken back to 320 x 200 RGB, with how many
// canvas pixels differ from the one their block was enlarged from.
async function grabCanvas() {
  const grab = await window.vornalisk.grab();
  if (!grab) return {number: -1, width: 0};
  const {data, scale: [fx, fy]} = grab;
  const canvas = {width: grab.width, height: grab.height};
  const w = canvas.width / fx, h = canvas.height / fy;
  const rgb = new Uint8Array(w * h * 3);
  let strays = 0;
  for (let y = 0; y < canvas.height; ++y) {
    for (let x = 0; x < canvas.width; ++x) {
      const at = (y * canvas.width + x) * 4;
      const from = ((y - y % fy) * canvas.width + (x - x % fx)) * 4;
      if (data[at] !== data[from] || data[at + 1] !== data[from + 1] ||
          data[at + 2] !== data[from + 2] || data[at + 3] !== 255)
        ++strays;
      if (x % fx === 0 && y % fy === 0)
        rgb.set(data.subarray(at, at + 3), ((y / fy) * w + x / fx) * 3);
    }
  }
  let binary = '';
  for (let i = 0; i < rgb.length; i += 8192)
    binary += String.fromCharCode.apply(null, rgb.subarray(i, i + 8192));
  return {number: grab.number, width: w, height: h, scale: grab.scale, strays, rgb: btoa(binary)};
}

function until(page, predicate, arg, timeout = 60000) {
  return page.waitForFunction(predicate, {timeout, polling: 50}, arg);
}

before(async () => {
  server = await serve(pageDir);
  ({browser} = await launch({downloads}));
});

after(async () => {
  await browser?.close();
  server?.stop();
  fs.rmSync(work, {recursive: true, force: true});
});

// Plays the page until its trace has `pictures` rows, taking the canvas back
// now and then; returns the trace, the grabs and the sound sent to the worklet.
// `asked`: the way of drawing the page is asked for ('webgl2', '2d').
async function playPage(query, pictures, recordSeconds = 0, asked = undefined) {
  const page = await openPage(query, {recordSeconds, drawing: asked});
  await page.click('#start');
  const grabs = [];
  while (await page.evaluate(() => vornalisk.trace.length) <= pictures) {
    const grab = await page.evaluate(grabCanvas);
    if (grab.width === 320 && grab.number >= 0 && !grabs.some((g) => g.number === grab.number))
      grabs.push(grab);
    await new Promise((r) => setTimeout(r, 150));
  }
  const {trace, audio, drawing} = await page.evaluate(() => {
    let binary = '';
    const bytes = new Uint8Array(vornalisk.audio?.buffer ?? 0, 0, vornalisk.audioFrames * 4);
    for (let i = 0; i < bytes.length; i += 8192)
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return {trace: vornalisk.trace, audio: btoa(binary), drawing: vornalisk.drawing};
  });
  await page.close();
  return {trace, grabs, audio: Buffer.from(audio, 'base64'), drawing};
}

// Every grab equals the native frame of its number, enlarged by whole blocks;
// returns how many of them were bright pictures.
function compareGrabs(grabs, reference) {
  let bright = 0;
  for (const grab of grabs) {
    assert.equal(grab.strays, 0, `picture ${grab.number}: the enlargement is not whole blocks`);
    const want = reference.frame(grab.number);
    assert.ok(Buffer.from(grab.rgb, 'base64').equals(want.rgb),
              `picture ${grab.number} differs from the native frame`);
    let lit = 0;
    for (let i = 0; i < want.rgb.length; i += 3)
      if (Math.max(want.rgb[i], want.rgb[i + 1], want.rgb[i + 2]) >= 160) ++lit;
    if (lit > want.rgb.length / 3 / 4) ++bright;
  }
  return bright;
}

test('the page shows and plays what the native program does', async (t) => {
  const reference = await nativeReference('start', ['--type', 'y'], kPictures + 70);
  const {trace, grabs, audio, drawing} = await playPage('?type=y', kPictures, kSoundSeconds);
  t.diagnostic(`the page drew with ${drawing}`);
  // The browser here is launched without a GPU: its WebGL draws in software.
  if (browserName === 'chromium') assert.equal(drawing, '2d', 'a software WebGL was kept');
  assert.deepEqual(trace.slice(0, kPictures + 1), reference.trace.slice(0, kPictures + 1));
  assert.equal(audio.length, kSoundSeconds * 44100 * 4);
  assert.ok(audio.equals(reference.wav.subarray(44, 44 + audio.length)),
            'the samples sent to the worklet are the native WAV\'s');
  assert.ok(grabs.length >= 5, `only ${grabs.length} pictures taken from the canvas`);
  compareGrabs(grabs, reference);
});

// The fourth entry is the show's brightest (most of its pixels lit): a wrong
// channel order or colour rule shows there first. Both ways of drawing
// (Chromium has WebGL 2, in software here, which the page takes only when asked).
test('a later entry from the address: bright pictures equal the native frames', async (t) => {
  const kShown = 300;
  const reference = await nativeReference('entry4', ['--type', 'y', '--start-entry', '4'],
                                          kShown + 70);
  for (const asked of ['webgl2', '2d']) {
    const {trace, grabs, drawing} = await playPage('?type=y&start-entry=4', kShown, 0, asked);
    t.diagnostic(`asked for ${asked}, the page drew with ${drawing}`);
    if (browserName === 'chromium') assert.equal(drawing, asked);
    assert.equal(trace[1].split('\t')[4], '4', 'the first row shown is the fourth entry\'s');
    assert.deepEqual(trace.slice(0, kShown + 1), reference.trace.slice(0, kShown + 1));
    const bright = compareGrabs(grabs, reference);
    assert.ok(bright >= 3, `only ${bright} of ${grabs.length} pictures compared were bright`);
  }
});

test('Esc held from the start ends the first entry early', async () => {
  const page = await openPage('');
  await page.click('#start');
  await until(page, () => vornalisk.console.includes('Should I use it?'));
  await page.keyboard.press('y');
  // Once the show is in mode 13h, y's release has reached the machine: Esc
  // is then the last key port 60h reports, as on a PC.
  await until(page, () => vornalisk.trace.some((l) => l.split('\t')[2] === '13h'));
  await page.keyboard.down('Escape');
  // Played through, the first entry lasts from picture 29 to about 548;
  // with Esc held from its start, it ends within a few pictures of the key
  // (the bound leaves room for a slow, busy machine).
  await until(page, () => vornalisk.trace.some((l) => l.split('\t')[4] === '2'));
  const first = await page.evaluate(() => Number(vornalisk.trace.slice(1)
      .map((l) => l.split('\t')).find((r) => r[4] === '2')[0]));
  await page.keyboard.up('Escape');
  await page.close();
  assert.ok(first < 300, `the second entry began at picture ${first}`);
});

test('P pauses the show, and so does hiding its tab; each goes on after', async () => {
  const page = await openPage('?type=y');
  await page.click('#start');
  await until(page, () => vornalisk.trace.length > 40);
  const rows = () => page.evaluate(() => vornalisk.trace.length);
  const settle = () => new Promise((r) => setTimeout(r, 500));
  // While paused, what was already queued may still make a picture or two.
  const stays = async () => {
    await settle();
    const before = await rows();
    await settle();
    return (await rows()) - before;
  };
  await page.keyboard.press('p');
  assert.equal(await stays(), 0, 'pictures went on while paused');
  assert.equal(await page.evaluate(() => vornalisk.paused), true);
  await page.keyboard.press('p');
  assert.ok(await stays() > 10, 'the show did not go on after P');

  // Headless Firefox keeps every tab visible: the hidden tab is Chromium's to show.
  if (browserName === 'firefox') return page.close();
  const other = await browser.newPage();
  await other.bringToFront();
  assert.equal(await page.evaluate(() => document.hidden), true);
  assert.equal(await stays(), 0, 'pictures went on while the tab was hidden');
  await page.bringToFront();
  assert.ok(await stays() > 10, 'the show did not go on when its tab came back');
  await other.close();
  await page.close();
});

test('a bad option in the address shows the program\'s own message and nothing starts', async () => {
  const env = {...process.env};
  const child = spawn(native, ['--headless', '--loudness', '11'], {env, stdio: ['ignore', 'ignore', 'pipe']});
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  await new Promise((resolve) => child.on('exit', resolve));

  // The options are checked before the click: the card says what is wrong.
  const page = await openPage('?loudness=11');
  await until(page, () => vornalisk.state === 'error');
  const {message, trace, drawn} = await page.evaluate(
      () => ({message: vornalisk.message, trace: vornalisk.trace.length, drawn: vornalisk.drawn}));
  await page.close();
  assert.equal(message, stderr.trim());
  assert.equal(trace, 0);
  assert.equal(drawn, -1);
});

// However the sound fails (no device, a context that stays suspended and
// whose resume never settles, a worklet that does not load, a device that
// stops playing), the show runs
// silent, timed by the clock, with the native program's line about it, and
// shows what the native program does.
test('without sound the show runs silent and says so in one line', async () => {
  const failures = {
    'no device': () => {
      window.AudioContext = class { constructor() { throw new Error('no device here'); } };
    },
    'a context that never starts': () => {
      const Real = window.AudioContext;
      window.AudioContext = class extends Real {
        constructor(o) { super(o); super.suspend(); }
        resume() { return new Promise(() => {}); }
      };
    },
    'a worklet that fails': () => {
      AudioWorklet.prototype.addModule = () => Promise.reject(new Error('no worklet'));
    },
    // Suspended behind the page's back once the show plays (see below).
    'a device that stops mid-show': () => {
      const Real = window.AudioContext;
      window.AudioContext = class extends Real {
        constructor(o) { super(o); window.vkContext = this; }
      };
    },
  };
  const kShown = 60;
  const reference = await nativeReference('start', ['--type', 'y'], kPictures + 70);
  for (const [name, prepare] of Object.entries(failures)) {
    const page = await openPage('?type=y', {prepare});
    await page.click('#start');
    if (name === 'a device that stops mid-show') {
      await until(page, () => vornalisk.trace.length > 20);
      await page.evaluate(() => window.vkContext.suspend());
    }
    await until(page, (n) => vornalisk.trace.length > n, kShown);
    const {trace, notice, state} = await page.evaluate(
        () => ({trace: vornalisk.trace, notice: vornalisk.notice, state: vornalisk.state}));
    await page.close();
    assert.equal(state, 'running', name);
    assert.match(notice, /^vornalisk: (no sound device could be opened \(.+\)|the sound device stopped playing for 2 s); the show runs silent, timed by the clock$/, name);
    assert.deepEqual(trace.slice(0, kShown + 1), reference.trace.slice(0, kShown + 1), name);
  }
});

// A phone: the plain address's dialogue answered by tapping its buttons,
// the controls shown by a touch, the picture across the width held upright
// and down the height turned. A visitor's page, without the trace: the
// address still follows the part.
test('on a phone the dialogue is tapped and the picture fills the screen', async () => {
  const page = await browser.newPage();
  await page.setViewport({width: 390, height: 844, isMobile: true, hasTouch: true});
  await page.goto(server.url);
  await page.tap('#start');
  await until(page, () => !document.getElementById('answers').hidden);
  const labels = await page.$$eval('#answers button', (b) => b.map((e) => e.textContent));
  assert.deepEqual(labels, ['Yes', 'No', 'Change']);
  await page.tap('#answers button:first-child');
  await until(page, () => vornalisk.entry === 1 && location.search.includes('start-entry=1'));
  assert.equal(await page.evaluate(() => vornalisk.trace.length), 0, 'a visitor\'s page keeps the trace');
  assert.equal(await page.$eval('#answers', (e) => e.hidden), true, 'the answers stay after the dialogue');
  assert.match(await page.evaluate(() => vornalisk.console), /\(Yes\/No\/Change\) y/);
  await page.touchscreen.tap(200, 700);
  await new Promise((r) => setTimeout(r, 500));  // the controls fade in
  assert.ok(Number(await page.$eval('#controls', (e) => getComputedStyle(e).opacity)) > 0.5,
            'a touch does not show the controls');
  const box = () => page.$eval('#screen', (e) => [e.clientWidth, e.clientHeight]);
  assert.deepEqual(await box(), [390, 292]);
  await page.setViewport({width: 844, height: 390, isMobile: true, hasTouch: true});
  await until(page, () => document.getElementById('screen').clientHeight === 390, undefined, 5000);
  assert.deepEqual(await box(), [520, 390]);
  await page.close();
});

test('the port prompt offers its digits and the choice reaches the program', async () => {
  const page = await openPage('');
  await page.click('#start');
  await until(page, () => !document.getElementById('answers').hidden);
  await page.click('#answers button:nth-child(3)');  // Change
  await until(page, () => vornalisk.console.endsWith('for mute: '));
  await until(page, () => document.querySelectorAll('#answers button').length === 7);
  await page.click('#answers button:first-child');  // 0: mute
  await until(page, () => vornalisk.trace.some((l) => l.split('\t')[2] === '13h'));
  assert.match(await page.evaluate(() => vornalisk.console), /for mute: 0/);
  await page.close();
});

// Page Down runs the show again from the next part, as the native program
// started there does; the address follows; F12 saves the exact picture.
test('Page Down goes to the next part, the address follows, F12 saves the picture', async () => {
  const kShown = 80;
  const reference = await nativeReference('entry2', ['--type', 'y', '--start-entry', '2'],
                                          kShown + 70);
  const page = await openPage('');
  await page.click('#start');
  await until(page, () => !document.getElementById('answers').hidden);
  await page.keyboard.press('y');
  await until(page, () => vornalisk.trace.some((l) => l.split('\t')[4] === '1'));
  await page.keyboard.press('PageDown');
  await until(page, (n) => vornalisk.trace.length > n && vornalisk.trace[1].split('\t')[4] === '2',
              kShown);
  const trace = await page.evaluate(() => vornalisk.trace);
  assert.deepEqual(trace.slice(0, kShown + 1), reference.trace.slice(0, kShown + 1));
  // O: the part, the song's order and row, the time, and the bar past the first part.
  await page.keyboard.press('o');
  await until(page, () => document.getElementById('display-text').textContent !== '');
  assert.match(await page.$eval('#display-text', (e) => e.textContent),
               /^part 2\/7 swirl +pos +\d+ +row +\d+\n0:\d\d\.\d/);
  const bar = await page.$eval('#display-bar', (e) => parseFloat(e.style.width));
  assert.ok(bar > 5 && bar < 40, `the bar stands at ${bar} %`);
  const query = new URL(page.url()).searchParams;
  assert.equal(query.get('start-entry'), '2');
  assert.equal(query.get('type'), 'y');
  await page.keyboard.press('F12');
  const pngs = () => fs.existsSync(downloads) ? fs.readdirSync(downloads).filter((f) => f.endsWith('.png')) : [];
  for (let i = 0; i < 100 && pngs().length === 0; ++i) await new Promise((r) => setTimeout(r, 50));
  await page.close();
  assert.equal(pngs().length, 1, 'no screenshot was saved');
  const number = Number(pngs()[0].match(/(\d+)\.png$/)[1]);
  const shot = decodePng(fs.readFileSync(path.join(downloads, pngs()[0])));
  assert.deepEqual([shot.width, shot.height], [320, 200]);
  assert.ok(shot.rgb.equals(reference.frame(number).rgb), `screenshot ${number} differs from the native frame`);
});

// The visitor's module, picked on the card, plays as --module plays it; one
// that is no module, given during the show, is refused with the program's line.
test('a module of the visitor\'s own plays as --module does, and a wrong one is refused', async () => {
  const kShown = 120, kSeconds = 3;
  const song = path.resolve('data/song.mod');
  // Its pictures reach well past the sound compared (the WAV is cut where the run is stopped).
  const reference = await nativeReference('module', ['--type', 'y', '--module', song], kShown + 210);
  const page = await openPage('?type=y', {recordSeconds: kSeconds});
  await (await page.$('#module-file')).uploadFile(song);
  await until(page, () => document.getElementById('module-name').textContent !== '');
  await page.click('#start h1');
  await until(page, (n) => vornalisk.trace.length > n && vornalisk.audioFrames >= 3 * 44100, kShown);
  const {trace, audio} = await page.evaluate(() => {
    let binary = '';
    const bytes = new Uint8Array(vornalisk.audio.buffer, 0, vornalisk.audioFrames * 4);
    for (let i = 0; i < bytes.length; i += 8192)
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return {trace: vornalisk.trace, audio: btoa(binary)};
  });
  assert.deepEqual(trace.slice(0, kShown + 1), reference.trace.slice(0, kShown + 1));
  const samples = Buffer.from(audio, 'base64');
  assert.ok(samples.equals(reference.wav.subarray(44, 44 + samples.length)),
            'the module\'s sound differs from the native program\'s');

  const dir = path.join(work, 'not-a-module');
  fs.mkdirSync(dir);
  fs.writeFileSync(path.join(dir, 'notes.mod'), 'these are notes, not a module\n');
  const child = spawn(native, ['--headless', '--type', 'y', '--module', 'notes.mod'],
                      {cwd: dir, stdio: ['ignore', 'ignore', 'pipe']});
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  await new Promise((resolve) => child.on('exit', resolve));
  await (await page.$('#module-file')).uploadFile(path.join(dir, 'notes.mod'));
  await until(page, () => vornalisk.state === 'error');
  assert.equal(await page.evaluate(() => vornalisk.message), stderr.trim());
  await page.close();
});

// The card's part list is the program's running order; a part chosen there
// starts the show as --start-entry does.
test('the part list starts the show at the part chosen', async () => {
  const kShown = 100;
  const table = await new Promise((resolve) => {
    const child = spawn(native, ['--list-parts'], {stdio: ['ignore', 'pipe', 'ignore']});
    let out = '';
    child.stdout.on('data', (d) => { out += d; });
    child.on('exit', () => resolve(out));
  });
  const names = table.split('\n').map((l) => l.trim().split(/\s+/)).filter((c) => /^\d+$/.test(c[0]))
      .map((c) => `${c[0]} ${c[1]}`);
  const reference = await nativeReference('entry4', ['--type', 'y', '--start-entry', '4'], 370);
  const page = await openPage('?type=y');
  await page.click('#parts-pick');
  await until(page, () => document.querySelectorAll('#parts button').length > 0);
  const offered = await page.$$eval('#parts button', (b) => b.map((e) => e.textContent));
  assert.deepEqual(offered.map((t) => t.split(' ').slice(0, 2).join(' ')), names);
  await page.click('#parts button:nth-child(4)');
  await until(page, (n) => vornalisk.trace.length > n, kShown);
  const trace = await page.evaluate(() => vornalisk.trace);
  await page.close();
  assert.deepEqual(trace.slice(0, kShown + 1), reference.trace.slice(0, kShown + 1));
});

// A page that cannot run says what to do: opened as a file, or served
// without its wasm.
test('a page that cannot run says what to do about it', async () => {
  const incomplete = path.join(work, 'incomplete');
  fs.cpSync(pageDir, incomplete, {recursive: true});
  fs.rmSync(path.join(incomplete, 'vornalisk.wasm'));
  const other = await serve(incomplete);
  const cases = [
    [other.url, /could not be loaded .*serve every file the build put in build-web\//],
    ['file://' + path.join(pageDir, 'index.html'), /python3 -m http\.server/],
  ];
  try {
    for (const [address, says] of cases) {
      const page = await browser.newPage();
      await page.goto(address);
      await until(page, () => vornalisk.state === 'error', undefined, 20000);
      assert.match(await page.evaluate(() => vornalisk.message), says, address);
      await page.close();
    }
  } finally {
    other.stop();
  }
});

// The native program's trace of a whole show with these options (no pictures written).
const traces = new Map();
function nativeTrace(name, options) {
  if (!traces.has(name)) {
    traces.set(name, new Promise((resolve) => {
      const file = path.join(work, `${name}.tsv`);
      const env = {...process.env};
      delete env.ULTRASND;
      const child = spawn(native, ['--headless', ...options, '--trace', file],
                          {env, stdio: ['ignore', 'ignore', 'ignore']});
      child.on('exit', () => resolve(fs.readFileSync(file, 'utf8').split('\n')));
    }));
  }
  return traces.get(name);
}

// The rows of a trace from its first picture at `seconds` or later.
function rowsFrom(trace, seconds, count) {
  const at = trace.findIndex((row, i) => i > 0 && Number(row.split('\t')[1]) >= seconds);
  assert.ok(at > 0, `no picture at ${seconds} s`);
  return [trace[0], ...trace.slice(at, at + count)];
}

// The page's address as it is now (puppeteer's page.url() hears of replaceState later).
const query = async (page) => new URLSearchParams(await page.evaluate(() => location.search));
const startTime = async (page) => Number((await query(page)).get('start-time'));

// Left, and the +5 s button (tapped), move 5 s from the picture shown: the
// program runs again from power-on to there, unseen, and shows what a whole
// show shows at that time; the address says the time.
test('Left and Right move 5 s in the show, showing what a whole show shows there', async () => {
  const kShown = 60;
  const full = await nativeTrace('full', ['--type', 'y']);
  // The fourth entry lasts 7 s from 15.8 s: 5 s back is early in the third
  // (to 15.8 s), and the address says the time there until the fourth begins.
  const page = await openPage('?type=y&start-entry=4');
  await page.click('#start');
  // The time of the picture on the canvas (the page's runs answer the dialogue at once).
  const shownTime = () => page.evaluate(() => {
    const row = vornalisk.trace.find((r) => r.startsWith(vornalisk.drawn + '\t'));
    return row ? Number(row.split('\t')[1]) : null;
  });
  await until(page, () => vornalisk.trace.length > 80 && vornalisk.drawn >= 0);
  const times = full.slice(1).map((row) => Number(row.split('\t')[1]));
  for (const [move, by] of [[() => page.keyboard.press('ArrowLeft'), -5],
                            [() => page.tap('#controls button[data-command="on"]'), 5]]) {
    const before = await shownTime();
    const address = await page.evaluate(() => location.search);
    await move();
    // The move's run: a new address, and its pictures.
    await until(page, ([n, was]) => location.search !== was && vornalisk.trace.length > n &&
                                    vornalisk.drawn >= 0,
                [kShown, address]);
    const to = await startTime(page);
    // Exactly 5 s from a picture of the show, the one on the canvas, no earlier than `before`.
    assert.ok(times.some((t) => t >= before - 0.0005 && Math.abs(t + by - to) < 0.0006),
              `moved ${by} s from ${before} s to ${to} s`);
    const trace = await page.evaluate(() => vornalisk.trace);
    assert.deepEqual(trace.slice(0, kShown + 1), rowsFrom(full, to, kShown), `after ${by} s`);
    assert.equal((await query(page)).has('start-entry'), false);
  }
  await page.close();
});

// A click on the display's bar starts the show at the point under it (by
// rows); the address's time opens at the same picture.
test('a click on the display\'s bar moves there, and the address opens at that picture', async () => {
  const kShown = 60;
  const full = await nativeTrace('full', ['--type', 'y']);
  const page = await openPage('?type=y&start-entry=2');
  await page.click('#start');
  await until(page, () => vornalisk.trace.length > 20);
  await page.keyboard.press('o');
  const box = await page.$eval('#display-track', (e) => {
    const r = e.getBoundingClientRect();
    return {x: r.left, y: r.top, width: r.width, height: r.height};
  });
  // 60 % of the running order's rows is early in its sixth entry.
  await page.mouse.click(box.x + box.width * 0.6, box.y + box.height / 2);
  await until(page, (n) => vornalisk.trace.length > n && new URL(location.href).searchParams.has('start-time'),
              kShown);
  const trace = await page.evaluate(() => vornalisk.trace);
  const to = await startTime(page);
  await page.close();
  assert.equal(trace[1].split('\t')[4], '6', 'the entry under the click');
  const first = Number(trace[1].split('\t')[1]);
  assert.ok(to <= first && first < to + 0.001, `the address says ${to} s for a picture at ${first} s`);
  assert.deepEqual(trace.slice(0, kShown + 1), rowsFrom(full, to, kShown));
});

// F1 and H show the keys the start card lists (the '?' button too), and hide them again.
test('the help lists the keys the card does, and F1, H and the ? button show it', async () => {
  const page = await openPage('?type=y');
  const keys = (list) => page.$$eval(`${list} dt`, (d) => d.map((e) => e.textContent));
  const card = await keys('#card-keys');
  for (const key of ['Page Down, Up', 'Home', 'Left, Right', 'click the bar', 'F1 or H'])
    assert.ok(card.includes(key), `the card does not list ${key}`);
  await page.click('#start');
  await until(page, () => vornalisk.trace.length > 10);
  const shown = () => page.$eval('#help', (e) => !e.hidden);
  await page.keyboard.press('F1');
  assert.equal(await shown(), true, 'F1');
  assert.deepEqual(await keys('#help-keys'), card);
  await page.keyboard.press('h');
  assert.equal(await shown(), false, 'H hides it');
  await page.click('#controls button[data-command="help"]');
  assert.equal(await shown(), true, 'the ? button');
  await page.click('#help');
  assert.equal(await shown(), false, 'a click on it hides it');
  await page.close();
});
