// The page's figures over a whole show in headless Chromium, in real time:
// the time from the start click to the first mode-13h picture on the
// canvas, the sound's underruns, and what a picture of each running-order
// entry costs the show's own work and the host's, as JSON.
//   node bench/web_bench.mjs PAGE_DIR
import {launch, serve} from '../web/tests/browser.mjs';

const server = await serve(process.argv[2] || 'build-web');
const {browser, close} = await launch();
try {
  const page = await browser.newPage();
  await page.setViewport({width: 1024, height: 768});
  await page.goto(server.url + '?type=y');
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
    return {state: vornalisk.state, message: vornalisk.message,
            firstGraphicsMs: vornalisk.firstGraphicsMs,
            firstGraphicsVirtualS: Number(firstGraphics?.split('\t')[1]), underruns: vornalisk.underruns,
            pictures: vornalisk.trace.length - 1, entries};
  });
  console.log(JSON.stringify(result));
} finally {
  await close();
  server.stop();
}
