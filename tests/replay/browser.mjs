// Headless Chromium for the page tests: the system's browser (found on PATH, or named by
// VK_CHROMIUM), WebGL through SwiftShader, no network.
import { execFileSync } from 'node:child_process';
import puppeteer from 'puppeteer-core';

function findChromium() {
  if (process.env.VK_CHROMIUM) return process.env.VK_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no Chromium found: install chromium or set VK_CHROMIUM to its path');
}

export async function launch() {
  const args = [
    '--enable-unsafe-swiftshader',
    '--use-angle=swiftshader',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-quic',
    '--no-first-run',
  ];
  // Chromium's sandbox refuses to start as root; users' runs keep it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: findChromium(), headless: true, args });
}

// Opens a page file and records what a user would not want: console errors, page errors and
// any request for something outside the file itself.
export async function openPage(browser, file, viewport = { width: 1400, height: 900 }) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const problems = [];
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console error: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('request', (r) => {
    const url = r.url();
    if (!/^(file|data|blob):/.test(url)) problems.push(`request left the file: ${url}`);
  });
  await page.goto(`file://${file}`);
  await page.waitForSelector('body[data-ready]', { timeout: 60000 });
  const ready = await page.evaluate(() => document.body.dataset.ready);
  if (ready !== 'true') problems.push(`page not ready: ${ready}`);
  return { page, problems };
}
