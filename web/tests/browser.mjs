// Starts what a page test needs: a static server on 127.0.0.1 for the page's
// folder and a headless Chromium (or Firefox, VK_BROWSER=firefox), and stops both.
import {spawn, execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import http from 'node:http';
import puppeteer from 'puppeteer-core';

export function findChromium() {
  if (process.env.VK_CHROMIUM) return process.env.VK_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], {encoding: 'utf8'}).trim();
    } catch {}
  }
  throw new Error('no chromium on PATH (set VK_CHROMIUM)');
}

// python3 -m http.server on a free port of 127.0.0.1.
export async function serve(dir) {
  const server = spawn('python3', ['-m', 'http.server', '--bind', '127.0.0.1', '0'],
                       {cwd: dir, stdio: ['ignore', 'pipe', 'pipe']});
  const port = await new Promise((resolve, reject) => {
    let text = '';
    const look = (chunk) => {
      text += chunk;
      const m = text.match(/port (\d+)/);
      if (m) resolve(Number(m[1]));
    };
    server.stdout.on('data', look);
    server.stderr.on('data', () => {});
    server.on('exit', (code) => reject(new Error(`the server ended (${code}): ${text}`)));
  });
  return {url: `http://127.0.0.1:${port}/`, stop: () => server.kill()};
}

// VK_BROWSER=firefox drives Firefox (ESR) through WebDriver BiDi instead of Chromium.
export const browserName = process.env.VK_BROWSER === 'firefox' ? 'firefox' : 'chromium';

export function findFirefox() {
  if (process.env.VK_FIREFOX) return process.env.VK_FIREFOX;
  for (const name of ['firefox-esr', 'firefox']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], {encoding: 'utf8'}).trim();
    } catch {}
  }
  throw new Error('no firefox on PATH (set VK_FIREFOX)');
}

// Downloads go to `downloads` without asking.
export async function launch({downloads = os.tmpdir()} = {}) {
  if (browserName === 'firefox') {
    const browser = await puppeteer.launch({
      browser: 'firefox', executablePath: findFirefox(), headless: true, defaultViewport: null,
      extraPrefsFirefox: {
        // Sound may play without a click, as Chromium's --autoplay-policy allows.
        'media.autoplay.default': 0, 'media.autoplay.blocking_policy': 0,
        'browser.download.folderList': 2, 'browser.download.dir': downloads,
        'browser.download.useDownloadDir': true,
        'browser.helperApps.neverAsk.saveToDisk': 'image/png',
      },
    });
    return {browser, close: () => browser.close()};
  }
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vk-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update',
                '--disable-sync', `--user-data-dir=${profile}`,
                '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: findChromium(), args,
                                          headless: true, defaultViewport: null});
  await (await browser.target().createCDPSession())
      .send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  return {browser, close: async () => {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }};
}
