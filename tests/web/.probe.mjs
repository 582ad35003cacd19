import puppeteer from 'puppeteer-core';
const url = process.argv[2];
const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true,
  args: ['--headless=new','--use-angle=swiftshader','--enable-unsafe-swiftshader','--no-sandbox','--disable-background-networking','--disable-component-update','--disable-sync','--no-first-run']});
const page = await browser.newPage();
await page.emulate({viewport: {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true}, userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile'});
page.on('console', m => console.log('console.' + m.type() + ': ' + m.text()));
page.on('pageerror', e => console.log('pageerror: ' + e.message));
const t0 = Date.now();
await page.goto(url);
for (const s of [3, 8]) { await new Promise(r => setTimeout(r, s*1000)); await page.screenshot({path: `/tmp/probe-${s}.png`}); console.log('shot', s, await page.evaluate(() => window.sightlineFirstFrameMs)); }
await browser.close();
