// The web build's budgets, measured in Debian's headless chromium on software GL: the whole
// game's download gzip-compressed, the time from navigation to the splash's first frame, the
// heap, the game's work per frame on the main menu, and level 0's frames in the browser beside
// the desktop build's (build/release) playing the same route in the same run. Run by
// `make web-bench`; prints one line per figure.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { serve, launch, phonePage, waitFor, sceneIs, objectShown, webDir, root, sleep } from './harness.mjs';

const MB = 1024 * 1024;
const runs = Number(process.env.WEB_BENCH_RUNS || 5);

let raw = 0, packed = 0;
const count = (dir) => {
  for (const name of readdirSync(dir)) {
    const file = join(dir, name);
    if (statSync(file).isDirectory()) {
      count(file);
      continue;
    }
    const bytes = readFileSync(file);
    raw += bytes.length;
    packed += gzipSync(bytes, { level: 9 }).length;
  }
};
count(webDir);
console.log(`download: ${(packed / MB).toFixed(2)} MB gzip-compressed (${(raw / MB).toFixed(2)} MB raw), budget 4 MB`);

const LEVEL0_SCENE = 'Level 3';
const ROUTE = join(root, 'tests/app/fixtures/levels/win_level0.json');
const ROUTE_FRAMES = 800;

// The desktop build's time per frame on level 0's route: a run of the whole route less a run of
// one frame (start-up and loading cancel out), over the frames between.
function desktopLevelFrame() {
  const binary = join(root, 'build/release/sightline');
  const data = mkdtempSync(join(tmpdir(), 'sightline-bench-'));
  const run = (frames) => {
    const start = process.hrtime.bigint();
    execFileSync(binary, ['--headless', '--quiet', '--assets', join(root, 'assets'), '--data-dir', data, '--scene',
      LEVEL0_SCENE, '--pref', 'SelectedLevel=0', '--input', ROUTE, '--frames', String(frames)], { stdio: 'ignore' });
    return Number(process.hrtime.bigint() - start) / 1e6;
  };
  try {
    const whole = [], one = [];
    for (let i = 0; i < 5; ++i) {
      whole.push(run(ROUTE_FRAMES));
      one.push(run(1));
    }
    return (median(whole) - median(one)) / (ROUTE_FRAMES - 1);
  } finally {
    rmSync(data, { recursive: true, force: true });
  }
}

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

  // Level 0 on its winning route at a fixed frame time, while the guard walks and the player
  // follows the route (from the end of the camera's preview to the end of the walk).
  const { browser, close } = await launch();
  let level = null;
  try {
    const { page } = await phonePage(browser);
    const route = new URLSearchParams([['scene', LEVEL0_SCENE], ['pref', 'SelectedLevel=0'], ['input', 'win_level0.json'],
      ['dt', String(1 / 60)]]);
    await page.goto(`${server.url}?${route}`, { waitUntil: 'load' });
    await waitFor(page, 'level 0', ...sceneIs(LEVEL0_SCENE));
    await waitFor(page, 'the stick', ...objectShown('Canvas/Hud/Controls/Joystick'));
    const window = (ms) => page.evaluate(async (ms) => {
      Module._sightline_frame_work_ms();
      let frames = 0;
      const count = () => { ++frames; requestAnimationFrame(count); };
      requestAnimationFrame(count);
      const start = performance.now();
      await new Promise((r) => setTimeout(r, ms));
      return { step: Module._sightline_frame_step_ms(), interval: (performance.now() - start) / frames };
    }, ms);
    const drawn = await window(4000);
    // The same frames without their pictures: the update alone, as the desktop's headless run.
    await page.evaluate(() => Module._sightline_set_drawing(0));
    const updated = await window(3000);
    await page.evaluate(() => Module._sightline_set_drawing(1));
    const navMemory = await page.evaluate(() => window.sightlineNav.HEAPU8.length);
    level = { drawn, updated, navMemory };
  } finally {
    await close();
  }
  const desktop = desktopLevelFrame();
  console.log(`level 0, update only: browser ${level.updated.step.toFixed(3)} ms per frame, desktop build ` +
    `${desktop.toFixed(3)} ms per frame (headless, from medians of 5 runs) on the same route`);
  console.log(`memory: the navigation library's own memory ${(level.navMemory / MB).toFixed(0)} MB during level 0`);
  console.log(`level 0, drawn: browser ${level.drawn.step.toFixed(2)} ms of game step per frame (update and GL calls), ` +
    `a frame every ${level.drawn.interval.toFixed(1)} ms on SwiftShader (780x1688)`);
} finally {
  server.stop();
}
