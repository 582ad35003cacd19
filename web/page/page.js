// The page around the game: checks what the browser can do, shows the download, turns the
// query string into the game's command line, keeps the data folder on IndexedDB, and unlocks
// sound on the first touch.
'use strict';
(function () {
  const MAX_PIXEL_RATIO = @SIGHTLINE_WEB_MAX_DPR@;
  const $ = (id) => document.getElementById(id);

  function unsupported(why) {
    $('loading').style.display = 'none';
    $('unsupported').style.display = 'flex';
    $('why').textContent = why;
  }
  let notified = false;
  function noticeOnce(text) {
    if (notified) return;
    notified = true;
    console.warn('sightline: ' + text);
    const n = $('notice');
    n.textContent = text;
    n.style.display = 'block';
    setTimeout(() => { n.style.display = 'none'; }, 6000);
  }

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    unsupported('This browser cannot run WebAssembly, which Sightline needs. Try a current Chrome, Firefox or Safari.');
    return;
  }
  if (!document.createElement('canvas').getContext('webgl2')) {
    unsupported('This browser or device has no WebGL 2, which Sightline needs to draw. ' +
      'Try a current browser, or turn on hardware acceleration.');
    return;
  }
  if (typeof SharedArrayBuffer === 'undefined' || !self.crossOriginIsolated) {
    unsupported('This page must be served with cross-origin isolation (the headers ' +
      'Cross-Origin-Opener-Policy: same-origin and Cross-Origin-Embedder-Policy: require-corp); ' +
      'use "make serve-web".');
    return;
  }

  // Software GL cannot fill a phone's full pixel count at frame rate; the canvas stops at the cap.
  const realRatio = window.devicePixelRatio || 1;
  Object.defineProperty(window, 'devicePixelRatio', {
    configurable: true,
    get: () => Math.min(realRatio, MAX_PIXEL_RATIO),
  });

  // ?scene=..&pref=K=V&input=ROUTE&dt=SECONDS&device=..&ads-fill=..&network=..&frames=..
  const args = ['--data-dir', '/data', '--assets', '/assets'];
  const query = new URLSearchParams(location.search);
  const valued = ['scene', 'pref', 'dt', 'device', 'ads-fill', 'network', 'frames'];
  for (const [key, value] of query) {
    if (valued.includes(key)) args.push('--' + key, value);
    else if (key === 'input') args.push('--input', '/routes/' + value.replace(/^.*\//, ''));
    else if (key === 'quiet') args.push('--quiet');
    else console.warn('sightline: unknown page option "' + key + '" (known: ' + valued.concat('input', 'quiet').join(', ') + ')');
  }

  const safe = $('safe');
  let missingFunction = '';
  const lastErrors = [];
  let lastSync = '', syncing = false, again = false, storageOk = true;
  function signature(folder) {
    let s = '';
    for (const name of FS.readdir(folder)) {
      if (name === '.' || name === '..') continue;
      const st = FS.stat(folder + '/' + name);
      s += name + ':' + st.size + ':' + st.mtime.getTime() + ';';
    }
    return s;
  }
  function pushStorage() {
    syncing = true;
    FS.syncfs(false, (err) => {
      syncing = false;
      if (err) {
        storageOk = false;
        noticeOnce('Progress cannot be saved in this browser (its storage failed); the game goes on without saving.');
        return;
      }
      if (again) { again = false; pushStorage(); }
    });
  }

  // The navigation library (Recast/Detour as its own WebAssembly module) downloads beside the
  // game; the game's main() waits for it, since a level calls it synchronously.
  const navReady = import('./nav/recast-navigation.wasm.js').then((lib) => lib.default());
  navReady.catch((e) => unsupported('The navigation code could not be loaded (' + e.message + '); reload to try again.'));

  window.Module = {
    canvas: $('canvas'),
    arguments: args,
    print: (text) => console.log(text),
    printErr: (text) => {
      const missing = /^missing function: (\S+)/.exec(text);
      if (missing) missingFunction = missing[1];
      lastErrors.push(text);
      if (lastErrors.length > 4) lastErrors.shift();
      console.warn(text);
    },
    setStatus: (text) => {
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text);
      if (m) $('fill').style.width = (100 * Number(m[1]) / Number(m[2])).toFixed(1) + '%';
      if (text) $('status').textContent = text.replace(/\s*\(.*$/, '');
    },
    preRun: [() => {
      addRunDependency('sightline-navigation');
      navReady.then((nav) => {
        window.sightlineNav = nav;
        removeRunDependency('sightline-navigation');
      }, () => {});
      ENV.SIGHTLINE_FONT_DIR = '/fonts';
      FS.mkdir('/data');
      let mounted = false;
      try {
        if (typeof indexedDB === 'undefined') throw new Error('no IndexedDB');
        FS.mount(IDBFS, {}, '/data');
        mounted = true;
      } catch (e) {
        storageOk = false;
        noticeOnce('Progress cannot be saved in this browser (no storage: ' + e.message + '); the game goes on without saving.');
      }
      if (!mounted) return;
      addRunDependency('sightline-storage');
      FS.syncfs(true, (err) => {
        if (err) {
          storageOk = false;
          noticeOnce('Progress cannot be saved in this browser (its storage is unavailable); the game goes on without saving.');
        }
        lastSync = signature('/data');
        removeRunDependency('sightline-storage');
      });
    }],
    sightlineStorageSync: (folder) => {
      if (!storageOk) return;
      const now = signature(folder);
      if (now === lastSync) return;
      lastSync = now;
      if (syncing) again = true;
      else pushStorage();
    },
    sightlineSafeArea: () => {
      const r = safe.getBoundingClientRect();
      return [r.top, innerWidth - r.right, innerHeight - r.bottom, r.left];
    },
    sightlineStartFailed: (code) => {
      const why = lastErrors.filter((l) => /sightline|error|--/.test(l)).pop() || lastErrors.pop() || '';
      unsupported('Sightline could not start (code ' + code + '): ' + why.replace(/^sightline:\s*/, ''));
    },
    sightlineFirstFrame: () => {
      window.sightlineFirstFrameMs = performance.now();
      $('loading').style.display = 'none';
    },
    onAbort: (what) => unsupported('Sightline stopped: ' + (missingFunction ? 'missing ' + missingFunction : what)),
  };
  window.addEventListener('error', (e) => {
    if (String(e.message).includes('unwind')) return;
    $('status').textContent = 'Sightline could not start: ' + e.message;
  });

  // Browsers start sound only from a user gesture: the first touch, click or key resumes it.
  const unlock = () => {
    const ctx = window.Module.SDL2 && window.Module.SDL2.audioContext;
    if (ctx && ctx.state !== 'running') ctx.resume();
    if (!ctx || ctx.state === 'running') return;
  };
  for (const type of ['touchstart', 'touchend', 'pointerdown', 'keydown'])
    window.addEventListener(type, unlock, { capture: true, passive: true });

  const script = document.createElement('script');
  script.src = 'game.js';
  script.async = true;
  script.onerror = () => unsupported('The game code could not be downloaded; reload to try again.');
  document.body.appendChild(script);
})();
