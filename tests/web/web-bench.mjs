// The web build's budgets, measured in Debian's headless chromium on software GL: the whole
// game's download gzip-compressed, the time from navigation to the splash's first frame, the
// heap, and the game's work per frame. Run by `make web-bench`; prints one line per figure.
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { serve, launch, phonePage, waitFor, sceneIs, webDir, sleep } from './harness.mjs';

const MB = 1024 * 1024;
const runs = Number(process.env.WEB_BENCH_RUNS || 5);

let raw = 0, packed = 0;
for (const name of readdirSync(webDir)) {
  const bytes = readFileSync(join(webDir, name));
  raw += bytes.length;
  packed += gzipSync(bytes, { level: 9 }).length;
}
console.log(`download: ${(packed / MB).toFixed(2)} MB gzip-compressed (${(raw / MB).toFixed(2)} MB raw), budget 4 MB`);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const server = await serve();
try {
  const starts = [];
  let heap = 0, memory = 0, menuMs = 0;
  for (let i = 0; i < runs; ++i) {
    // A fresh browser each time: nothing cached, as on a first visit.
    const { browser, close } = await launch();
    try {
      const { page } = await phonePage(browser);
      await page.goto(server.url, { waitUntil: 'load' });
      await waitFor(page, 'the first frame', () => typeof window.sightlineFirstFrameMs === 'number');
      starts.push(await page.evaluate(() => window.sightlineFirstFrameMs));
      if (i === 0) {
        await waitFor(page, 'the main menu', ...sceneIs('MainMenu'));
        await page.evaluate(() => Module._sightline_frame_work_ms());
        await sleep(5000);
        menuMs = await page.evaluate(() => Module._sightline_frame_work_ms());
        heap = await page.evaluate(() => Module._sightline_heap_top());
        memory = await page.evaluate(() => wasmMemory.buffer.byteLength);
      }
    } finally {
      await close();
    }
  }
  console.log(`start: ${median(starts).toFixed(0)} ms median from navigation to the splash's first frame ` +
    `(${runs} cold starts: ${starts.map((s) => s.toFixed(0)).join(', ')}), budget 2000 ms`);
  console.log(`memory: heap top ${(heap / MB).toFixed(1)} MB of a fixed ${(memory / MB).toFixed(0)} MB wasm memory, budget 128 MB`);
  console.log(`frame: ${menuMs.toFixed(2)} ms of game work per frame on the main menu (390x844 at ratio 2)`);
} finally {
  server.stop();
}
