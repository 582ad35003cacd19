// What the browser test and the benchmark share: the page served on loopback, Debian's
// chromium driven headless on software GL, and a phone's viewport with touch.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const webDir = join(root, 'build/web');
export const chromium = process.env.SIGHTLINE_CHROMIUM || '/usr/bin/chromium';

// Serves build/web on a free loopback port; resolves to { url, stop }.
export function serve() {
  if (!existsSync(join(webDir, 'index.html'))) throw new Error(`no ${webDir}/index.html: run 'make web' first`);
  return new Promise((ok, fail) => {
    const server = spawn('python3', [join(root, 'web/serve.py'), '--host', '127.0.0.1', '--port', '0', '--root', webDir],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    server.on('error', fail);
    server.on('exit', (code) => fail(new Error(`the page server stopped (exit ${code})`)));
    server.stdout.setEncoding('utf8');
    server.stdout.on('data', (text) => {
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(text);
      if (m) ok({ url: `http://127.0.0.1:${m[1]}/`, stop: () => server.kill() });
    });
  });
}

export async function launch() {
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'
  ];
  // Chromium's sandbox cannot start as root; an ordinary user keeps it.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const profile = mkdtempSync(join(tmpdir(), 'sightline-chromium-'));
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, userDataDir: profile });
  const close = async () => { await browser.close(); rmSync(profile, { recursive: true, force: true }); };
  return { browser, close };
}

export const phone = {
  viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36',
};

// A page on the phone that records every console error and uncaught exception.
export async function phonePage(browser) {
  const page = await browser.newPage();
  await page.emulate(phone);
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e.message || e)));
  return { page, errors };
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function waitFor(page, what, fn, arg, timeoutMs = 60000) {
  try {
    await page.waitForFunction(fn, { timeout: timeoutMs, polling: 100 }, arg);
  } catch (e) {
    const scene = await page.evaluate(() => window.Module && Module._sightline_scene
      ? UTF8ToString(Module._sightline_scene()) : '(not started)').catch(() => '?');
    const status = await page.evaluate(() => document.getElementById('status')?.textContent).catch(() => '?');
    throw new Error(`${what}: not seen in ${timeoutMs / 1000} s (scene "${scene}", page status "${status}")`);
  }
}

export const sceneIs = (name) => [(n) => window.Module && Module.calledRun && Module._sightline_scene &&
  UTF8ToString(Module._sightline_scene()) === n, name];

// waitFor's predicate and argument for an object active in the scene.
export const objectShown = (path) => [(p) => Module.ccall('sightline_object_active', 'number', ['string'], [p]) === 1,
  path];

export async function scene(page) {
  return page.evaluate(() => UTF8ToString(Module._sightline_scene()));
}

export async function storeInt(page, key) {
  return page.evaluate((k) => Module.ccall('sightline_store_int', 'number', ['string', 'number'], [k, -1]), key);
}
