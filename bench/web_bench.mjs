// The page's figures over a whole show in headless Chromium, in real time:
// the time from the start click to the first mode-13h picture on the
// canvas, the sound's underruns, and what a picture of each running-order
// entry costs the show's own work and the host's, as JSON; then the
// underruns of a whole show with a 150 ms task on the page's main thread
// every second, and with the page's CPU slowed 4 times (Chromium slows the
// page's main thread only, not the show's worker); and the renderer's memory
// after each of five plays of a short show (Esc held).
//   node bench/web_bench.mjs PAGE_DIR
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
  await page.click('#start');
  await page.waitForFunction(() => vornalisk.state === 'ended' || vornalisk.state === 'error',
                             {timeout: 300000, polling: 500});
  const result = await page.evaluate(() => {
    const entries = {};
    const {showMs, hostMs, trace} = vornalisk;
    // The first picture's cost is the start-up's (the show's tables).
    for (let i = 1; i < showMs.length; ++i) {
      const entry = trace[i + 1].split('\t')[4];
      const e = entries[entry] ??= {ms: 0, hostMs: 0, pictures: 0};
      e.ms += showMs[i];
      e.hostMs += hostMs[i];
      ++e.pictures;
    }
    const firstGraphics = trace.slice(1).find((row) => row.split('\t')[2].startsWith('13'));
    return {state: vornalisk.state, message: vornalisk.message, drawing: vornalisk.drawing,
            firstGraphicsMs: vornalisk.firstGraphicsMs,
            firstGraphicsVirtualS: Number(firstGraphics?.split('\t')[1]), underruns: vornalisk.underruns,
            pictures: vornalisk.trace.length - 1, entries};
  });
  await page.close();
  return result;
}

// The resident memory of the browser's renderers, in MB.
function rendererMb() {
  let kb = 0;
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (!cmd.includes('--type=renderer')) continue;
      kb += Number(fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]);
    } catch {}
  }
  return Math.round(kb / 1024);
}

try {
  const result = await play('?type=y');
  result.stalled = (await play('?type=y', {stall: true})).underruns;
  result.throttled = (await play('?type=y', {throttle: 4})).underruns;
  const page = await browser.newPage();
  await page.setViewport({width: 1024, height: 768});
  await page.goto(server.url + '?type=y&input=esc:down@0');
  await page.click('#start');
  result.memoryMb = [];
  for (let i = 0; i < 5; ++i) {
    if (i > 0) await page.click('#again');
    await page.waitForFunction(() => vornalisk.state === 'ended', {timeout: 300000, polling: 200});
    await new Promise((r) => setTimeout(r, 2000));  // the collector's turn
    result.memoryMb.push(rendererMb());
  }
  console.log(JSON.stringify(result));
} finally {
  await close();
  server.stop();
}
