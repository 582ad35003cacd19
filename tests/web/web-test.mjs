// The web build in a real browser: Debian's chromium, headless on software GL, with a phone's
// viewport (390x844 CSS pixels at a pixel ratio of 3) and touch. Run by `make web-test`.
// Pictures go to build/web-test/.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { serve, launch, phonePage, phone, waitFor, sceneIs, objectShown, storeInt, root, sleep } from './harness.mjs';
import { decodePng, near } from './png.mjs';

const out = join(root, 'build/web-test');
mkdirSync(out, { recursive: true });

const COINS = 'TotalCoinsEarned';
// Colours of the main menu: its sky, and the PLAY button.
const SKY = [141, 199, 238];
const PLAY_YELLOW = [251, 184, 44];
// Where PLAY sits on the phone, in CSS pixels.
const PLAY = { x: 195, y: 390 };
// The first level's button on the level selection.
const LEVEL_ONE = { x: 75, y: 291 };
// Levels 0 to 5 play in this scene; its objective closes with a tap, and the stick's area is the
// lower half of the screen.
const LEVEL0_SCENE = 'Level 3';
const OBJECTIVE = { x: 195, y: 422 };
const STICK = { x: 195, y: 650 };
// Colours of the level: the floor, and the HUD's pause button.
const FLOOR = [242, 239, 236];
// The HUD's pause button, top right.
const PAUSE = { x: 347, y: 43 };
const PAUSE_YELLOW = [250, 184, 41];
let wonCoins = 0;

const active = (page, path) =>
  page.evaluate((p) => Module.ccall('sightline_object_active', 'number', ['string'], [p]), path);
// The level's mission card is tapped away once it shows; the stick is handed over once the
// camera's preview of the guard is over.
async function tapTheObjectiveAway(page) {
  await waitFor(page, 'the objective', ...objectShown('Canvas/ObjectiveDialog'));
  await page.touchscreen.tap(OBJECTIVE.x, OBJECTIVE.y);
  await waitFor(page, 'the stick', ...objectShown('Canvas/Hud/Controls/Joystick'));
}
const position = (page, path) => page.evaluate((p) =>
  [0, 1, 2].map((i) => Module.ccall('sightline_object_position', 'number', ['string', 'number'], [p, i])), path);

const results = [];
async function check(name, body) {
  const start = Date.now();
  try {
    await body();
    results.push({ name, ok: true });
    console.log(`ok   ${name} (${((Date.now() - start) / 1000).toFixed(1)} s)`);
  } catch (e) {
    results.push({ name, ok: false });
    console.log(`FAIL ${name}: ${e.message}`);
  }
}

function assert(condition, message) {
  if (!condition) throw new Error(message);
}

async function picture(page, name) {
  const file = join(out, `${name}.png`);
  const png = await page.screenshot({ type: 'png' });
  writeFileSync(file, png);
  return decodePng(png);
}

const server = await serve();
const { browser, close } = await launch();
try {
  const { page, errors } = await phonePage(browser);

  await check('the page loads, the splash draws and gives way to the main menu, with no console error', async () => {
    await page.goto(server.url, { waitUntil: 'load' });
    await waitFor(page, 'the first frame', () => typeof window.sightlineFirstFrameMs === 'number');
    await waitFor(page, 'the main menu', ...sceneIs('MainMenu'));
    const loadingHidden = await page.evaluate(() => getComputedStyle(document.getElementById('loading')).display);
    assert(loadingHidden === 'none', 'the loading screen is still up over the game');
    assert(errors.length === 0, `console errors: ${errors.join(' | ')}`);
  });

  await check('the canvas fills the phone at the capped pixel ratio', async () => {
    const size = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return { w: c.width, h: c.height, cw: c.clientWidth, ch: c.clientHeight };
    });
    assert(size.cw === 390 && size.ch === 844, `canvas is ${size.cw}x${size.ch} CSS pixels, not 390x844`);
    assert(size.w === 780 && size.h === 1688, `canvas is ${size.w}x${size.h} pixels, not 780x1688 (ratio 2)`);
  });

  await check('the main menu picture shows the sky and the PLAY button', async () => {
    await sleep(500);
    const shot = await picture(page, 'main-menu');
    const sky = shot.at(shot.width * 0.1, shot.height * 0.3);
    const play = shot.at(shot.width * 0.3, PLAY.y * 3 + 20);
    assert(shot.variety() > 8, `the picture is nearly blank (${shot.variety()} colours)`);
    assert(near(sky, SKY), `sky colour ${sky} is not ${SKY}`);
    assert(near(play, PLAY_YELLOW), `PLAY button colour ${play} is not ${PLAY_YELLOW}`);
  });

  // Headless chromium lets sound start without a gesture, so the unlock on the first touch is not
  // what this shows; only that the game plays through Web Audio.
  await check('a tap on PLAY opens the level selection; sound plays through Web Audio', async () => {
    const audio = () => page.evaluate(() => window.Module.SDL2?.audioContext?.state ?? 'none');
    await page.touchscreen.tap(PLAY.x, PLAY.y);
    await waitFor(page, 'the level selection', ...sceneIs('LevelSelection'));
    const shot = await picture(page, 'level-selection');
    assert(shot.variety() > 8, `the level selection picture is nearly blank (${shot.variety()} colours)`);
    const after = await audio();
    assert(after === 'running', `sound is "${after}", not "running"`);
    assert(errors.length === 0, `console errors: ${errors.join(' | ')}`);
  });

  await check('coins written through the page options and the analytics log survive a reload (IndexedDB)', async () => {
    await page.goto(`${server.url}?pref=${COINS}=4321&scene=MainMenu`, { waitUntil: 'load' });
    await waitFor(page, 'the main menu', ...sceneIs('MainMenu'));
    const first = await storeInt(page, COINS); assert(first === 4321, `the pref did not reach the store (${first})`);
    // The store is written back after the frame that changed it; give IndexedDB a moment.
    await sleep(1000);
    const events = () => page.evaluate(() => {
      try { return FS.readFile('/data/events.log', { encoding: 'utf8' }).split('\n').filter(Boolean).length; }
      catch (e) { return 0; }
    });
    const logged = await events();
    assert(logged > 0, 'the analytics event log in /data is empty');
    await page.goto(`${server.url}?scene=MainMenu`, { waitUntil: 'load' });
    await waitFor(page, 'the main menu after the reload', ...sceneIs('MainMenu'));
    const coins = await storeInt(page, COINS);
    assert(coins === 4321, `after the reload the store has ${coins} coins, not 4321`);
    const kept = await events();
    assert(kept >= logged, `the event log has ${kept} events after the reload, fewer than the ${logged} before`);
    assert(errors.length === 0, `console errors: ${errors.join(' | ')}`);
  });

  await check('an unknown page option is named in the console, and the game still starts', async () => {
    const warnings = [];
    const listen = (m) => { if (m.type() === 'warn') warnings.push(m.text()); };
    page.on('console', listen);
    await page.goto(`${server.url}?sceen=MainMenu`, { waitUntil: 'load' });
    await waitFor(page, 'the main menu', ...sceneIs('MainMenu'));
    page.off('console', listen);
    assert(warnings.some((w) => w.includes('unknown page option "sceen"')), 'no warning names the option');
  });

  await check('a page option the game refuses shows the reason instead of the loading screen', async () => {
    const { page: bad } = await phonePage(browser);
    await bad.goto(`${server.url}?scene=NoSuchScene`, { waitUntil: 'load' });
    await waitFor(bad, 'the message', () => getComputedStyle(document.getElementById('unsupported')).display !== 'none',
      undefined, 30000);
    const text = await bad.evaluate(() => document.getElementById('why').textContent);
    assert(text.includes('could not start') && text.includes('NoSuchScene'), `the page says "${text}"`);
    await bad.close();
  });

  await check('without WebGL 2 the page says so instead of staying blank', async () => {
    const { page: bare } = await phonePage(browser);
    await bare.evaluateOnNewDocument(() => {
      const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === 'webgl2' ? null : get.call(this, kind, ...rest);
      };
    });
    await bare.goto(server.url, { waitUntil: 'load' });
    const text = await bare.evaluate(() => document.getElementById('unsupported').innerText);
    const shown = await bare.evaluate(() => getComputedStyle(document.getElementById('unsupported')).display);
    assert(shown !== 'none' && text.includes('WebGL 2'), `the message is "${text}" (${shown})`);
    const started = await bare.evaluate(() => typeof window.Module?._main === 'function');
    assert(!started, 'the game code was loaded anyway');
    await bare.close();
  });

  await check('turning the phone re-fits the canvas to the new viewport', async () => {
    await page.goto(`${server.url}?scene=MainMenu`, { waitUntil: 'load' });
    await waitFor(page, 'the main menu', ...sceneIs('MainMenu'));
    await page.setViewport({ ...phone.viewport, width: 844, height: 390, isLandscape: true });
    await waitFor(page, 'the landscape canvas', () => {
      const c = document.getElementById('canvas');
      return c.width === 1688 && c.height === 780;
    }, undefined, 10000);
    const shot = await picture(page, 'main-menu-landscape');
    assert(shot.variety() > 8, `the landscape picture is nearly blank (${shot.variety()} colours)`);
    await page.setViewport(phone.viewport);
    await waitFor(page, 'the portrait canvas again', () => document.getElementById('canvas').height === 1688,
      undefined, 10000);
  });

  await check('safe-area insets of the page become the safe area of the screen', async () => {
    await page.goto(`${server.url}?scene=MainMenu`, { waitUntil: 'load' });
    await waitFor(page, 'the main menu', ...sceneIs('MainMenu'));
    // A notched phone's insets, as env(safe-area-inset-*) would give them.
    await page.addStyleTag({ content: '#safe { top: 47px !important; bottom: 34px !important; }' });
    await sleep(300);
    const area = await page.evaluate(() => [0, 1, 2, 3].map((i) => Module._sightline_safe_area(i)));
    const expected = [0, 34 * 2, 780, 1688 - (47 + 34) * 2];
    assert(area.every((v, i) => Math.abs(v - expected[i]) < 0.5), `safe area ${area}, not ${expected}`);
    await page.reload({ waitUntil: 'load' });
  });

  await check('without storage the page says so once and the game goes on in memory', async () => {
    const { page: closed, errors: closedErrors } = await phonePage(browser);
    await closed.evaluateOnNewDocument(() => {
      Object.defineProperty(window, 'indexedDB', { get: () => { throw new Error('storage denied'); } });
    });
    const warnings = [];
    closed.on('console', (m) => { if (m.type() === 'warn' && m.text().includes('cannot be saved')) warnings.push(m.text()); });
    await closed.goto(`${server.url}?pref=${COINS}=77`, { waitUntil: 'load' });
    await waitFor(closed, 'the main menu', ...sceneIs('MainMenu'));
    await sleep(500);
    const notice = await closed.evaluate(() => document.getElementById('notice').textContent);
    assert(notice.includes('cannot be saved'), `the notice says "${notice}"`);
    assert(warnings.length === 1, `${warnings.length} storage warnings, not one`);
    assert(closedErrors.length === 0, `console errors: ${closedErrors.join(' | ')}`);
    await closed.close();
  });

  await check('a tap on the first level opens level 0 with its objective, then the stick', async () => {
    await page.goto(`${server.url}?scene=LevelSelection&pref=SelectedLevel=0`, { waitUntil: 'load' });
    await waitFor(page, 'the level selection', ...sceneIs('LevelSelection'));
    await sleep(300);
    await page.touchscreen.tap(LEVEL_ONE.x, LEVEL_ONE.y);
    await waitFor(page, 'level 0', ...sceneIs(LEVEL0_SCENE));
    await tapTheObjectiveAway(page);
    assert(errors.length === 0, `console errors: ${errors.join(' | ')}`);
  });

  await check('the level picture shows the floor and the HUD\'s pause button', async () => {
    await sleep(500);
    const shot = await picture(page, 'level-0');
    const floor = shot.at(shot.width * 0.5, shot.height * 0.6);
    const pause = shot.at(shot.width * 0.89, shot.height * 0.05);
    assert(shot.variety() > 8, `the picture is nearly blank (${shot.variety()} colours)`);
    assert(near(floor, FLOOR), `floor colour ${floor} is not ${FLOOR}`);
    assert(near(pause, PAUSE_YELLOW), `pause button colour ${pause} is not ${PAUSE_YELLOW}`);
  });

  await check('a touch-drag on the stick walks the player the way it is dragged', async () => {
    const before = await position(page, 'Player');
    await page.touchscreen.touchStart(STICK.x, STICK.y);
    // Up and to the right on the screen: forward (+z) and to the right (+x) in the level.
    for (let i = 1; i <= 10; ++i) {
      await page.touchscreen.touchMove(STICK.x + 6 * i, STICK.y - 6 * i);
      await sleep(30);
    }
    await waitFor(page, 'the player walking', ([p, x, z]) => {
      const at = (i) => Module.ccall('sightline_object_position', 'number', ['string', 'number'], [p, i]);
      return at(0) - x > 0.5 && at(2) - z > 0.5;
    }, ['Player', before[0], before[2]], 20000);
    await page.touchscreen.touchEnd();
    assert(errors.length === 0, `console errors: ${errors.join(' | ')}`);
  });

  await check('two fingers at once: the stick held walks the player while a tap on pause opens the pause dialog', async () => {
    await page.goto(`${server.url}?scene=${encodeURIComponent(LEVEL0_SCENE)}&pref=SelectedLevel=0`, { waitUntil: 'load' });
    await waitFor(page, 'level 0', ...sceneIs(LEVEL0_SCENE));
    await tapTheObjectiveAway(page);
    // Raw touch points: a start or a move lists every finger down; an end lists the fingers it lifts
    // (chromium lifts the first fingers listed before when a move leaves one out, whatever its id).
    const cdp = await page.createCDPSession();
    const touches = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
    const before = await position(page, 'Player');
    let thumb = { x: STICK.x, y: STICK.y, id: 1 };
    await touches('touchStart', [thumb]);
    // Straight down on the screen: back (-z), away from the guard.
    for (let i = 1; i <= 10; ++i) {
      thumb = { x: STICK.x, y: STICK.y + 6 * i, id: 1 };
      await touches('touchMove', [thumb]);
      await sleep(30);
    }
    await waitFor(page, 'the player walking', ([p, z]) =>
      z - Module.ccall('sightline_object_position', 'number', ['string', 'number'], [p, 2]) > 0.3,
    ['Player', before[2]], 20000);
    const pause = { x: PAUSE.x, y: PAUSE.y, id: 2 };
    await touches('touchStart', [thumb, pause]);
    await sleep(200);
    await touches('touchEnd', [pause]);  // the second finger lifts; the thumb stays on the stick
    await waitFor(page, 'the pause dialog', ...objectShown('Canvas/PauseDialog'), 10000);
    assert(await active(page, 'Canvas/Hud/Controls/Joystick') === 1, 'the stick let go of the thumb');
    await touches('touchEnd', [thumb]);
    await cdp.detach();
    assert(errors.length === 0, `console errors: ${errors.join(' | ')}`);
  });

  // The desktop's routes, played frame for frame at its fixed frame time. Level 2's guard ends
  // its walks in the navigation module's final approach, which the browser's navigation library
  // does through the bridge; a guard that stalls there sees the player.
  for (const level of [2, 0]) {
    await check(`the desktop's winning route of level ${level} wins it in the browser: the complete dialog, coins added`, async () => {
      const route = new URLSearchParams([['scene', LEVEL0_SCENE], ['pref', `SelectedLevel=${level}`],
        ['pref', `TotalLevelsUnlocked=${level}`], ['pref', `LevelWon${level}=0`], ['pref', `${COINS}=1000`],
        ['input', `win_level${level}.json`], ['dt', String(1 / 60)]]);
      await page.goto(`${server.url}?${route}`, { waitUntil: 'load' });
      await waitFor(page, `level ${level}`, ...sceneIs(LEVEL0_SCENE));
      await waitFor(page, 'the end of the level', (paths) => paths.some((p) =>
        Module.ccall('sightline_object_active', 'number', ['string'], [p]) === 1), ['Canvas/CompleteDialog', 'Canvas/FailedDialog'],
      240000);
      await picture(page, `level-${level}-end`);
      assert(await active(page, 'Canvas/FailedDialog') === 0, 'the level was lost (the failed dialog is up)');
      assert(await active(page, 'Canvas/CompleteDialog') === 1, 'no complete dialog');
      const coins = await storeInt(page, COINS);
      assert(coins > 1000, `the win added no coins (${coins})`);
      assert(await storeInt(page, 'TotalLevelsUnlocked') === level + 1, `level ${level + 1} is not unlocked`);
      assert(await storeInt(page, `LevelWon${level}`) === 1, `level ${level} is not marked won`);
      if (level === 0) wonCoins = coins;
      assert(errors.length === 0, `console errors: ${errors.join(' | ')}`);
    });
  }

  await check('reloading the page after the win keeps the unlock and the coins', async () => {
    assert(wonCoins > 0, 'no win to keep (the route did not win)');
    // Stored after the frame that changed them; IndexedDB takes a moment.
    await sleep(1000);
    await page.goto(`${server.url}?scene=MainMenu`, { waitUntil: 'load' });
    await waitFor(page, 'the main menu', ...sceneIs('MainMenu'));
    const coins = await storeInt(page, COINS);
    assert(coins === wonCoins, `after the reload the store has ${coins} coins, not ${wonCoins}`);
    assert(await storeInt(page, 'TotalLevelsUnlocked') === 1, 'the unlock of level 1 was lost');
    assert(await storeInt(page, 'LevelWon0') === 1, 'the win of level 0 was lost');
  });
} finally {
  await close();
  server.stop();
}

const failed = results.filter((r) => !r.ok).length;
console.log(`web-test: ${results.length - failed} passed, ${failed} failed; pictures in ${out}`);
process.exit(failed ? 1 : 0);
