// The page around the game: the loading bar, the saves on IndexedDB, the one-tab save lock, the command
// line from the address, and what the tests read back (window.ragbrawl).
'use strict';
(function () {
  const params = new URLSearchParams(location.search);
  const fill = document.getElementById('fill');
  const status = document.getElementById('status');
  const loading = document.getElementById('loading');
  const notice = document.getElementById('notice');
  const fullscreen = document.getElementById('fullscreen');
  const canvas = document.getElementById('canvas');

  // What a test or a curious player can read: how far the page got, how the game ended, its trace.
  const page = (window.ragbrawl = {
    state: 'loading',
    exitCode: undefined,
    frames: 0,
    firstFrameAt: undefined,
    saving: true,
    syncs: 0,          // finished copies into IndexedDB
    renames: 0,        // durable writes into /saves so far
    storedRenames: 0,  // how many of them IndexedDB holds
    syncError: undefined,
    args: [],
    log: [],
    trace() {
      try {
        return Module.FS.readFile('/tmp/trace.jsonl', { encoding: 'utf8' });
      } catch (e) {
        return '';
      }
    },
    readSave(name) {
      try {
        return Module.FS.readFile('/saves/data/ragbrawl/' + (name || 'prefs.json'), { encoding: 'utf8' });
      } catch (e) {
        return null;
      }
    },
  });

  function showNotice(text) {
    notice.textContent = text;
    notice.style.display = 'block';
  }
  function fail(text) {
    page.state = 'failed';
    status.textContent = text;
    loading.style.display = 'flex';
  }
  function progress(fraction, text) {
    fill.style.width = Math.round(Math.max(0, Math.min(1, fraction)) * 100) + '%';
    if (text) status.textContent = text;
  }

  // Phones report three or more device pixels per CSS pixel; drawing all of them costs more than it shows.
  const pixelRatio = Math.min(window.devicePixelRatio || 1, 2);
  try {
    Object.defineProperty(window, 'devicePixelRatio', { get: () => pixelRatio, configurable: true });
  } catch (e) {
    // The browser keeps its own: the game draws at full density.
  }

  // A phone or tablet: it has touch and no mouse, so the game shows its touch controls.
  const touchOnly = navigator.maxTouchPoints > 0 && !matchMedia('(any-pointer: fine)').matches;

  // The address passes command-line flags: ?scene=Game&seed=3, ?touch=1, ?scenario=URL or JSON.
  function commandLine() {
    const args = [];
    const valued = { scene: '--scene', seed: '--seed', ads: '--ads', language: '--language', quality: '--quality',
      frames: '--frames' };
    for (const [name, flag] of Object.entries(valued)) {
      if (params.has(name)) args.push(flag, params.get(name));
    }
    if (params.get('touch') === '1' || (touchOnly && params.get('touch') !== '0')) args.push('--touch');
    if (params.has('scenario')) {
      // A scripted run keeps away from the player's save and writes its trace where the page reads it.
      args.push('--scenario', '/tmp/scenario.json', '--trace', '/tmp/trace.jsonl', '--data-dir', '/tmp/scenario-data');
    }
    return args;
  }

  // One tab owns the save; another one plays on without saving rather than overwrite it.
  function claimSave() {
    if (!navigator.locks) return Promise.resolve(true);
    return new Promise((resolve) => {
      navigator.locks.request('ragbrawl-save', { ifAvailable: true }, (lock) => {
        resolve(lock !== null);
        // Held while this tab lives.
        return lock ? new Promise(() => {}) : undefined;
      });
    });
  }

  async function scenarioText() {
    const value = params.get('scenario');
    if (value.trim().startsWith('{')) return value;
    const response = await fetch(value, { cache: 'no-store' });
    if (!response.ok) throw new Error('the scenario ' + value + ' could not be fetched (' + response.status + ')');
    return response.text();
  }

  // The IndexedDB copy of /saves is brought up to date after each write: every durable write of the game
  // is a temp file renamed over the old one, so a rename into /saves is the moment its content is final.
  let syncing = false;
  let again = false;
  function persist() {
    if (!page.saving) return;
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    const upTo = page.renames;
    Module.FS.syncfs(false, (error) => {
      syncing = false;
      if (error) {
        page.syncError = String(error);
        console.error('ragbrawl: the save could not be stored in the browser:', error);
      } else {
        page.syncs += 1;
        page.storedRenames = Math.max(page.storedRenames, upTo);
      }
      if (again) {
        again = false;
        persist();
      }
    });
  }

  function prepareFiles() {
    const FS = Module.FS;
    const ENV = Module.ENV;
    FS.mkdir('/saves');
    FS.mount(Module.IDBFS || FS.filesystems.IDBFS, {}, '/saves');
    FS.mkdirTree('/tmp');
    ENV.HOME = '/saves';
    ENV.XDG_DATA_HOME = '/saves/data';
    ENV.XDG_CONFIG_HOME = '/saves/config';
    ENV.XDG_STATE_HOME = '/saves/state';
    ENV.RAGBRAWL_ASSETS = '/data/assets';
    ENV.RAGBRAWL_SOUNDBANK = '/data/soundbank';
    ENV.RAGBRAWL_FONT = '/data/fonts/DejaVuSans.ttf';
    const rename = FS.rename;
    FS.rename = function (from, to) {
      const result = rename.apply(this, arguments);
      if (String(to).startsWith('/saves/')) {
        page.renames += 1;
        persist();
      }
      return result;
    };

    Module.addRunDependency('saves');
    (async () => {
      try {
        page.saving = await claimSave();
        if (!page.saving) {
          showNotice('Your progress is open in another tab of Ragbrawl; this tab plays without saving.');
          console.warn('ragbrawl: the save is in use in another tab; playing without saving');
        }
        await new Promise((resolve, reject) => FS.syncfs(true, (e) => (e ? reject(e) : resolve())));
        if (params.has('scenario')) FS.writeFile('/tmp/scenario.json', await scenarioText());
      } catch (e) {
        fail('Could not start: ' + (e && e.message ? e.message : e));
        return;
      }
      Module.removeRunDependency('saves');
    })();
  }

  function start() {
    page.args = commandLine();
    page.state = 'running';
    progress(1, 'Starting…');
    document.body.classList.add('playing');
    if (document.fullscreenEnabled && !params.has('scenario')) fullscreen.style.display = 'block';
    try {
      Module.callMain(page.args);
    } catch (e) {
      // The frame loop leaves main this way on purpose; anything else is a real failure.
      if (e !== 'unwind' && !(e && e.name === 'ExitStatus')) {
        fail('The game stopped: ' + e);
        throw e;
      }
    }
  }

  fullscreen.addEventListener('click', async () => {
    try {
      await document.documentElement.requestFullscreen({ navigationUI: 'hide' });
      if (screen.orientation && screen.orientation.lock) await screen.orientation.lock('landscape');
    } catch (e) {
      // Not every browser allows either; the game plays on as it is.
    }
    canvas.focus();
  });
  document.addEventListener('fullscreenchange', () => {
    fullscreen.style.display = document.fullscreenElement ? 'none' : 'block';
  });
  // A closing or hidden tab stores whatever is pending.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden' && page.state === 'running') persist();
  });

  window.Module = {
    canvas,
    noInitialRun: true,
    preRun: [prepareFiles],
    print(text) {
      page.log.push(text);
      console.log(text);
    },
    printErr(text) {
      page.log.push(text);
      console.warn(text);
    },
    setStatus(text) {
      // The data file reports "Downloading data... (done/total)".
      const m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
      if (m) progress(Number(m[1]) / Math.max(1, Number(m[2])), 'Loading… ' + Math.round((100 * m[1]) / m[2]) + '%');
    },
    onRuntimeInitialized: start,
    onFrame() {
      page.frames += 1;
      if (page.frames === 1) {
        page.firstFrameAt = performance.now();
        loading.style.display = 'none';
        canvas.focus();
      }
    },
    onGameExit(code) {
      page.exitCode = code;
      page.state = 'exited';
      persist();
    },
    onAbort(what) {
      fail('The game stopped: ' + what);
    },
  };

  if (typeof WebAssembly !== 'object') {
    fail('This browser cannot run the game (no WebAssembly).');
    return;
  }
  const script = document.createElement('script');
  script.src = 'ragbrawl.js';
  script.onerror = () => fail('The game could not be downloaded.');
  document.body.appendChild(script);
})();
