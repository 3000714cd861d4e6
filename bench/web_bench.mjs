// The page's figures over a whole show in headless Chromium, in real time:
// the time from the start click to the first mode-13h picture on the
// canvas, the sound's underruns, and what a picture of each running-order
// entry costs the show's own work and the host's, as JSON; then that first
// picture's time in new pages clicked at once and once settled; then the
// underruns of a whole show with a 150 ms task on the page's main thread
// every second, and with the CPU slowed 4 times; and the page's renderer's
// memory after each of ten plays of a short show (Esc held), in one page.
// Chromium slows a page's main thread (Emulation.setCPUThrottlingRate) but
// refuses a worker, so the show's worker is slowed by the page itself: each
// of its turns drawn out to four times its length (worker.js, vkSlowdown).
// The audio thread (the worklet) is not slowed.
//   node bench/web_bench.mjs PAGE_DIR [what]   (what: all, plain: one whole show alone, or memory alone)
import fs from 'node:fs';
import {launch, serve} from '../web/tests/browser.mjs';

const server = await serve(process.argv[2] || 'build-web');
const {browser, close} = await launch();

async function play(query, {stall = false, throttle = 1} = {}) {
  const page = await browser.newPage();
  await page.setViewport({width: 1024, height: 768});
  if (stall)
    await page.evaluateOnNewDocument(() => setInterval(() => {
      for (const t = performance.now(); performance.now() - t < 150;);
    }, 1000));
  if (throttle > 1)
    await (await page.createCDPSession()).send('Emulation.setCPUThrottlingRate', {rate: throttle});
  await page.goto(server.url + query);
  const worker = await showWorker(page);
  if (throttle > 1) await worker.evaluate((r) => { self.vkSlowdown = r; }, throttle);
  const ticksBefore = workerTicks();
  await page.click('#start');
  await page.waitForFunction(() => vornalisk.state === 'ended' || vornalisk.state === 'error',
                             {timeout: 300000, polling: 500});
  const workerMs = (workerTicks() - ticksBefore) * 1000 / kTicksPerSecond;
  const result = await page.evaluate(() => {
    const entries = {};
    const {showMs, hostMs, costEntry} = vornalisk;
    // The first picture's cost is the start-up's (the show's tables).
    for (let i = 1; i < showMs.length; ++i) {
      const entry = costEntry[i];
      const e = entries[entry] ??= {ms: 0, hostMs: 0, pictures: 0};
      e.ms += showMs[i];
      e.hostMs += hostMs[i];
      ++e.pictures;
    }
    return {state: vornalisk.state, message: vornalisk.message, drawing: vornalisk.drawing,
            firstGraphicsMs: vornalisk.firstGraphicsMs,
            firstGraphicsVirtualS: vornalisk.firstGraphicsSeconds, underruns: vornalisk.underruns,
            pictures: showMs.length, entries};
  });
  result.workerMs = workerMs;
  await page.close();
  return result;
}

// The time from the click to the first mode-13h picture on the canvas, in ms,
// in `plays` new pages: clicked as soon as the card shows, while the page
// still fetches, compiles and warms up its program, or `settleMs` after.
async function firstPictures(plays, settleMs) {
  const times = [];
  for (let i = 0; i < plays; ++i) {
    const page = await browser.newPage();
    await page.setViewport({width: 1024, height: 768});
    await page.goto(server.url + '?type=y');
    await new Promise((r) => setTimeout(r, settleMs));
    await page.click('#start');
    await page.waitForFunction(() => vornalisk.firstGraphicsMs !== null, {timeout: 60000, polling: 20});
    times.push(Math.round(await page.evaluate(() => vornalisk.firstGraphicsMs)));
    await page.close();
  }
  return times;
}

// The page's worker (the show's thread), once it runs.
async function showWorker(page) {
  for (let i = 0; i < 200 && page.workers().length === 0; ++i)
    await new Promise((r) => setTimeout(r, 50));
  return page.workers()[0];
}

// The process ids of this browser's renderers.
function renderers() {
  const parent = (pid) => Number(fs.readFileSync(`/proc/${pid}/stat`, 'utf8').match(/\) \S+ (\d+)/)[1]);
  const ours = (pid) => {
    for (let p = Number(pid); p > 1; p = parent(p)) if (p === browser.process().pid) return true;
    return false;
  };
  return fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p)).filter((pid) => {
    try {
      return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer') && ours(pid);
    } catch {
      return false;
    }
  });
}

// The CPU time the show's thread (the renderers' dedicated workers: only the
// page's has one) has used so far, in clock ticks (USER_HZ, 100 on Linux).
const kTicksPerSecond = 100;
function workerTicks() {
  let ticks = 0;
  for (const pid of renderers()) {
    let tasks = [];
    try {
      tasks = fs.readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of tasks) {
      try {
        if (!fs.readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8').startsWith('DedicatedWorker')) continue;
        const fields = fs.readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8').split(') ')[1].split(' ');
        ticks += Number(fields[11]) + Number(fields[12]);  // utime, stime
      } catch {}
    }
  }
  return ticks;
}

function threadNames(pid) {
  try {
    return fs.readdirSync(`/proc/${pid}/task`).map((t) => {
      try {
        return fs.readFileSync(`/proc/${pid}/task/${t}/comm`, 'utf8').trim();
      } catch {
        return '';
      }
    });
  } catch {
    return [];
  }
}

// A renderer's memory in MB: resident, and of that its own (anonymous and
// shared memory, not the libraries' pages every renderer maps).
function memoryMb(pid) {
  let status = '';
  try {
    status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  } catch {
    return null;  // ended meanwhile
  }
  const kb = (name) => Number(status.match(new RegExp(name + ':\\s+(\\d+)'))[1]);
  return {rss: Math.round(kb('VmRSS') / 1024), own: Math.round((kb('RssAnon') + kb('RssShmem')) / 1024)};
}

// The page's renderer's memory after each of `plays` plays of a short show
// in one page, once the collector has run in the page and in its worker.
// The page's renderer is the one with a thread of a dedicated worker (the
// show's); the others are the browser's own pages.
async function memoryOverPlays(plays) {
  const page = await browser.newPage();
  await page.setViewport({width: 1024, height: 768});
  await page.goto(server.url + '?type=y&input=esc:down@0');
  let pid = null;
  const worker = await showWorker(page);
  const sessions = [await page.createCDPSession(), worker.client];
  await page.click('#start');
  const memory = [];
  for (let i = 0; i < plays; ++i) {
    if (i > 0) await page.click('#again');
    await page.waitForFunction(() => vornalisk.state === 'ended', {timeout: 300000, polling: 200});
    for (const session of sessions) await session.send('HeapProfiler.collectGarbage');
    await new Promise((r) => setTimeout(r, 1000));
    pid ??= renderers().find((p) => threadNames(p).some((name) => name.startsWith('DedicatedWorker')));
    // Of that, the program's memory (the instance's wasm memory) and the JavaScript heaps.
    const wasmMb = await worker.evaluate(() => program.then((m) => m.HEAP8.length / 1048576));
    let jsMb = 0;
    for (const session of sessions) jsMb += (await session.send('Runtime.getHeapUsage')).totalSize / 1048576;
    memory.push({...memoryMb(pid), wasm: wasmMb, js: Math.round(jsMb * 10) / 10});
  }
  await page.close();
  return memory;
}

try {
  let result = {};
  const what = process.argv[3] || 'all';
  if (what !== 'memory') result = await play('?type=y');
  if (what === 'all') {
    result.firstAtOnce = await firstPictures(5, 0);
    result.firstSettled = await firstPictures(5, 2000);
    result.stalled = (await play('?type=y', {stall: true})).underruns;
    result.throttled = (await play('?type=y', {throttle: 4})).underruns;
  }
  if (what !== 'plain') result.memory = await memoryOverPlays(10);
  console.log(JSON.stringify(result));
} finally {
  await close();
  server.stop();
}
