'use strict';
// The show on this page: the program's module hands the picture scaled to its
// place, plays the card's sound through Web Audio and takes the keys and taps.
(() => {
  const kMaxFileBytes = 64 * 1024 * 1024;
  const kAudioLatency = 0.06;  // s from a sample's show time to its scheduling, for the card to catch up
  const kNoticeMs = 6000;  // how long a passing notice stays over the picture
  const kShowFiles = { picture: 'kr-z12.gif', sound: 'rumble.wav' };
  const kKeyNames = {
    Escape: 'Esc', Enter: 'Enter', ' ': 'Space', Tab: 'Tab', Backspace: 'Backspace',
    ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right',
  };
  const kParameterFlags = { clock: '--clock', speed: '--speed', t: '--start-at' };
  const kIdleMs = 3000;  // the controls hide after this long without the visitor
  // The time keys, as the window has them where the browsers leave them free
  // (Alt+Left and Right go back and forward in the history, Alt+Home home).
  const kTimeKeys = {
    Pause: 'play-pause', 'Alt+KeyP': 'play-pause', 'Alt+Period': 'frame-step', 'Alt+PageUp': 'previous-scene',
    'Alt+PageDown': 'next-scene', 'Alt+KeyJ': 'back', 'Alt+KeyL': 'forward', 'Alt+KeyR': 'restart',
  };
  const kShotFile = '/screenshot.png';
  const kRefused = 64;  // the program's status for a refused command line

  const $ = (id) => document.getElementById(id);
  const stage = $('stage');
  const screen = $('screen');
  // Opaque: the browser need not blend the picture with what lies under it.
  const canvas = screen.getContext('2d', { alpha: false });
  const address = new URLSearchParams(location.search);
  const kiosk = address.has('kiosk');
  const stillWanted = matchMedia('(prefers-reduced-motion: reduce)').matches;
  document.body.classList.toggle('kiosk', kiosk);

  // What the test and the visitor can see of the run.
  const show = (window.vorlShow = {
    state: 'loading', events: [], status: null, message: null, scene: null,
    showTime: () => (show.paused ? heldAt : (performance.now() - wallAtShowZero) / 1000),
    paused: false, marks: null,
    // Page times in ms: the start button shown, the start asked for, the first picture with anything on
    // it; the visitor's last hold on time, and the first picture after it.
    times: { ready: null, start: null, firstPicture: null, command: null, commandPicture: null },
    drawn: 0,  // pictures put on the canvas
  });

  let wasm = null;  // compiled once, instantiated for each run
  let nextRun = null;
  let current = null;  // the module of the run on show, or of the last one
  const files = {};
  let badDrop = null;
  let audio = null;
  let audioNoticed = false;
  let keys = [];
  let wallAtShowZero = 0;
  let audioAtShowZero = null;  // the audio context's time at show time 0, fixed at the first sound
  let output = { width: 0, height: 0 };  // the stage in device pixels, where the module puts the picture
  let place = null;
  let typing = null;  // the caption being typed: { text, steps left }
  let noticeTimer = 0;
  let commands = [];
  let inputArrived = null;  // resolves the module's wait while show time stands still
  let heldAt = 0;
  let lastActivity = 0;
  let statusTimer = 0;

  // A line over the picture; a passing one goes after a while.
  function notice(text, { passing = false } = {}) {
    clearTimeout(noticeTimer);
    $('notice').textContent = text;
    if (passing) noticeTimer = setTimeout(() => { $('notice').textContent = ''; }, kNoticeMs);
  }

  // What the visitor gives the show: the module takes it at its next frame boundary.
  function giveKey(name) {
    keys.push(name);
    if (inputArrived) inputArrived();
  }
  function giveCommand(command) {
    if (show.state !== 'running') {
      // After the show, any way through time starts it again.
      if (show.state === 'ended' && command === 'restart') start();
      if (show.state === 'ended' && command.startsWith('seek ')) start(null, Number(command.slice(5)));
      return;
    }
    commands.push(command);
    show.times.command = performance.now();
    show.times.commandPicture = null;
    if (inputArrived) inputArrived();
  }

  function sceneAt(t) {
    const scenes = show.marks ? show.marks.scenes.filter((scene) => scene.at <= t) : [];
    return scenes.length ? scenes.at(-1).name : '';
  }

  // The seek bar and the time, and the controls hidden while the visitor leaves them be.
  function showStatus() {
    const t = Math.max(0, show.showTime());
    if (document.activeElement !== $('seek')) $('seek').value = t.toFixed(1);
    const scene = sceneAt(t);
    $('time').textContent = `${show.paused ? 'paused, ' : ''}${scene ? scene + ', ' : ''}${t.toFixed(1)} s`;
    const idle = show.state === 'running' && !show.paused && performance.now() - lastActivity > kIdleMs;
    document.body.classList.toggle('idle', idle);
  }

  function linkHere() {
    const link = new URL(location.href);
    link.searchParams.set('t', Math.max(0, show.showTime()).toFixed(1));
    if (show.paused) link.searchParams.set('paused', '');
    else link.searchParams.delete('paused');
    const text = link.href.replace(/paused=(&|$)/, 'paused$1');
    if (!navigator.clipboard) return notice(text);
    navigator.clipboard.writeText(text).then(() => notice('A link to this moment is on the clipboard.', { passing: true }),
                                             () => notice(text));
  }

  function fail(text) {
    show.state = 'failed';
    $('start').hidden = true;
    notice(text);
  }

  // The address's parameters as the program's command line.
  function commandLine() {
    const args = ['--dir', '/show'];
    for (const [name, flag] of Object.entries(kParameterFlags))
      if (address.has(name)) args.push(flag, address.get(name));
    if (address.has('blaster')) args.push('--env', 'BLASTER=' + address.get('blaster'));
    return args;
  }

  // The parser's line for a bad value, in the address's own terms.
  function addressError(text) {
    return text.trim().replace(/^vorl-intro: /, '').replace(/ \(try --help\)$/, '')
      .replace(/--clock/g, 'clock=').replace(/--speed/g, 'speed=').replace(/--start-at/g, 't=')
      .replace(/--env/g, 'blaster=');
  }

  function measureOutput() {
    const ratio = window.devicePixelRatio || 1;
    const size = { width: Math.round(stage.clientWidth * ratio), height: Math.round(stage.clientHeight * ratio) };
    const changed = size.width !== output.width || size.height !== output.height;
    output = size;
    // While a run is on, the module sees the new size at its next frame boundary, or at once when paused.
    if (!changed || !current) return;
    if (show.state !== 'running' && show.state !== 'starting') current._vorl_page_refit();
    else if (show.paused && inputArrived) inputArrived();
  }

  function placeCanvas(at) {
    if (place && at.x === place.x && at.y === place.y && at.width === place.width && at.height === place.height) return;
    place = at;
    const ratio = window.devicePixelRatio || 1;
    screen.width = at.width;
    screen.height = at.height;
    Object.assign(screen.style, {
      left: `${at.x / ratio}px`, top: `${at.y / ratio}px`, width: `${at.width / ratio}px`, height: `${at.height / ratio}px`,
    });
  }

  // The typed lines, as text for screen readers: each one once it stands whole on the screen.
  function followCaptions(event) {
    if (event.event === 'caption') {
      // Each letter is a typing step, and two more steps finish the colour trail.
      typing = { text: event.text, steps: event.text.length + 2 };
    } else if (typing && event.event === 'wait' && --typing.steps === 0) {
      $('captions').textContent = typing.text;
      typing = null;
    }
  }

  // The melt starts when the picture's 6-second hold ends, and ends with the credits' mode.
  function followScenes(event) {
    if (event.event === 'wait' && event.seconds === 6) show.scene = 'melt';
    else if (event.event === 'mode' && show.scene === 'melt') show.scene = 'credits';
    else return;
    $('escape').hidden = show.scene !== 'melt';
  }

  function soundRunning() {
    if (audio.state === 'running') return true;
    if (!audioNoticed) notice('The browser holds the sound back: the show goes on without it.', { passing: true });
    audioNoticed = true;
    return false;
  }

  function playSamples(samples, channels, rate, start) {
    if (!audio || !soundRunning()) return;
    const frames = samples.length / channels;
    const buffer = audio.createBuffer(channels, frames, rate);
    for (let c = 0; c < channels; ++c) {
      const out = buffer.getChannelData(c);
      for (let i = 0; i < frames; ++i) out[i] = (samples[i * channels + c] - 128) / 128;
    }
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    // One mapping for the whole run, so that each run of samples starts where the one before ends.
    if (audioAtShowZero === null) audioAtShowZero = audio.currentTime - (performance.now() - wallAtShowZero) / 1000;
    const when = audioAtShowZero + start + kAudioLatency;
    const late = audio.currentTime - when;
    if (late >= buffer.duration) return;
    if (late > 0) source.start(audio.currentTime, late);
    else source.start(when);
  }

  // The object the module's web host calls.
  const pageHost = {
    started(wall) {
      wallAtShowZero = wall;
      audioAtShowZero = null;
    },
    sleepUntil(wall) { return new Promise((done) => setTimeout(done, wall - performance.now())); },
    output: () => output,
    present(rgba, at, first, end) {
      placeCanvas(at);
      const rows = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
      canvas.putImageData(new ImageData(rows, at.width, end - first), 0, first);
      ++show.drawn;
      if (show.times.command !== null && show.times.commandPicture === null) show.times.commandPicture = performance.now();
      if (show.times.firstPicture === null && rows.some((v, i) => i % 4 !== 3 && v !== 0))
        show.times.firstPicture = performance.now();
      if (show.state === 'starting') show.state = 'running';
    },
    takeKey() { return keys.shift(); },
    takeCommand() { return commands.shift(); },
    nextInput() {
      if (keys.length || commands.length) return Promise.resolve();
      return new Promise((done) => { inputArrived = done; });
    },
    marks(marks) {
      show.marks = marks;
      $('seek').max = marks.length.toFixed(1);
      $('scenes').replaceChildren(...marks.scenes.map((scene) => new Option(scene.name, scene.at.toFixed(1))));
    },
    held(held, at) {
      show.paused = held;
      heldAt = at;
      $('play').textContent = held ? 'Play' : 'Pause';
      showStatus();
    },
    audioReady() { return audio !== null; },
    play: playSamples,
    record(line) {
      const event = JSON.parse(line);
      show.events.push(event);
      followCaptions(event);
      followScenes(event);
    },
    ended(status, message) {
      clearInterval(statusTimer);
      show.paused = false;
      show.status = status;
      show.message = message;
      show.state = 'ended';
      $('escape').hidden = true;
      // A refused moment is the address's; the program's own ends speak for themselves.
      if (message) notice(status === kRefused ? addressError(message) : message);
      if (!kiosk) {
        $('again').hidden = false;
        $('again').focus();
      }
      nextRun = makeRun();
    },
  };

  // A fresh module for each run: the program's state starts as the PC's would.
  function makeRun() {
    const errors = [];
    return createVorlIntro({
      page: pageHost,
      print: () => {},
      printErr: (line) => errors.push(line),
      instantiateWasm(imports, done) {
        WebAssembly.instantiate(wasm, imports).then((instance) => done(instance, wasm));
        return {};
      },
      onAbort: (what) => fail(`The show stopped: ${errors.at(-1) || what}`),
    }).then((module) => {
      module.FS.mkdir('/show');
      for (const [slot, name] of Object.entries(kShowFiles)) module.FS.writeFile(`/show/${name}`, files[slot]);
      return module;
    });
  }

  function checkCommandLine(module, commandArgs) {
    const args = ['vorl-intro', ...commandArgs];
    const argv = module._malloc(4 * args.length);
    const strings = args.map((a) => module.allocateUTF8(a));
    strings.forEach((s, i) => { module.HEAPU32[(argv >> 2) + i] = s; });
    const error = module.UTF8ToString(module._vorl_command_line_error(args.length, argv));
    strings.forEach((s) => module._free(s));
    module._free(argv);
    return error;
  }

  // Sound may start only from the visitor's gesture: the first tap, click or key makes it.
  function startAudio() {
    if (audio) return audio.state === 'suspended' && audio.resume();
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return notice('No Web Audio here: the show goes on without sound.', { passing: true });
    // Played as media, not as a page's effects: the ringer switch of a phone leaves it on where the browser lets it.
    if (navigator.audioSession) navigator.audioSession.type = 'playback';
    audio = new Context();
    audio.resume();
  }

  // `from`: the show time to start at, else the address's.
  async function start(event, from = null) {
    if (badDrop) return notice(badDrop);
    if (show.state === 'starting' || show.state === 'running') return;
    show.times.start = event && event.timeStamp ? event.timeStamp : performance.now();
    show.times.firstPicture = null;
    $('start').hidden = true;
    $('again').hidden = true;
    startAudio();
    keys = [];
    commands = address.has('paused') && from === null ? ['play-pause'] : [];
    typing = null;
    show.events = [];
    show.scene = null;
    show.status = show.message = null;
    show.state = 'starting';
    $('captions').textContent = '';
    const module = await (nextRun || makeRun());
    nextRun = null;
    current = module;
    lastActivity = performance.now();
    if (!kiosk) statusTimer = setInterval(() => { if (!show.paused) showStatus(); }, 250);
    const args = commandLine();
    if (from !== null) args.push('--start-at', from.toFixed(1));
    module.callMain(args);
  }

  // The picture at its native size, as the program writes its screenshots.
  function screenshot() {
    if (!current) return;
    const path = current.allocateUTF8(kShotFile);
    const written = current._vorl_page_screenshot(path);
    current._free(path);
    if (!written) return;
    const bytes = current.FS.readFile(kShotFile);
    current.FS.unlink(kShotFile);
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
    link.download = `vorl-intro-${new Date().toISOString().replace(/[:.]/g, '-')}.png`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }

  // Fullscreen where the browser has it, with Esc kept for the show where it can
  // be; elsewhere the stage fills the viewport.
  function toggleFullscreen() {
    const enter = stage.requestFullscreen || stage.webkitRequestFullscreen;
    if (document.fullscreenElement || document.webkitFullscreenElement) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
    } else if (enter && (document.fullscreenEnabled || document.webkitFullscreenEnabled)) {
      Promise.resolve(enter.call(stage))
        .then(() => navigator.keyboard && navigator.keyboard.lock && navigator.keyboard.lock(['Escape']))
        .catch(() => {});
    } else {
      fill(!document.body.classList.contains('filling'));
    }
  }

  function fill(on) {
    document.body.classList.toggle('filling', on);
    $('unfill').hidden = !on;
    measureOutput();
  }

  function onFullscreenChange() {
    if (!document.fullscreenElement && navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
    measureOutput();
  }

  function pageKey(event) {
    const timeKey = kTimeKeys[`${event.altKey ? 'Alt+' : ''}${event.code}`];
    if (timeKey) {
      giveCommand(timeKey);
    } else if (event.key === 'F8') {
      if (!event.repeat) screenshot();
    } else if (event.altKey && event.key === 'Enter') {
      if (!event.repeat) toggleFullscreen();
    } else {
      return false;
    }
    event.preventDefault();
    return true;
  }

  function onKey(event) {
    startAudio();
    lastActivity = performance.now();
    if (pageKey(event) || show.state !== 'running' || event.ctrlKey || event.altKey || event.metaKey) return;
    // A key on a focused control works that control.
    if (event.target instanceof HTMLButtonElement && (event.key === 'Enter' || event.key === ' ')) return;
    const name = kKeyNames[event.key] || (event.key.length === 1 || /^F\d+$/.test(event.key) ? event.key : null);
    if (!name) return;
    // The function keys keep their meaning to the browser as well.
    if (!/^F\d+$/.test(name)) event.preventDefault();
    if (name === 'Esc' && document.body.classList.contains('filling') && show.scene !== 'melt') fill(false);
    giveKey(name);
  }

  // A tap or click on the picture is a key stroke for the show.
  function onTap(event) {
    startAudio();
    if (event.target.closest('button') || show.state !== 'running') return;
    giveKey('Enter');
  }

  // A file dropped or opened takes the place of ours: a WAV the sound's, anything else the picture's.
  async function takeFiles(chosen) {
    if (!chosen.length) return;
    badDrop = null;
    for (const file of chosen) {
      if (file.size > kMaxFileBytes) {
        badDrop = `${file.name} is over 64 MB: the show does not start.`;
        return notice(badDrop);
      }
    }
    const names = [];
    for (const file of chosen) {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const riff = String.fromCharCode(...bytes.subarray(0, 4)) === 'RIFF';
      files[riff || /\.wav$/i.test(file.name) ? 'sound' : 'picture'] = bytes;
      names.push(file.name);
    }
    notice(`With ${names.join(' and ')}.`, { passing: true });
    nextRun = null;
    start();
  }

  function onDrop(event) {
    event.preventDefault();
    document.body.classList.remove('dragging');
    takeFiles([...event.dataTransfer.files]);
  }

  function ready() {
    show.state = 'ready';
    if (address.has('autoplay') && !stillWanted) return start();
    $('start').hidden = false;
    $('start').focus();
    if (address.has('autoplay')) notice('The show waits for you to start it: this device asks for less motion.');
    show.times.ready = performance.now();
  }

  async function load() {
    window.addEventListener('keydown', onKey);
    window.addEventListener('resize', measureOutput);
    document.addEventListener('fullscreenchange', onFullscreenChange);
    document.addEventListener('webkitfullscreenchange', onFullscreenChange);
    document.addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dragging'); });
    document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
    document.addEventListener('drop', onDrop);
    stage.addEventListener('pointerup', onTap);
    $('start').addEventListener('click', start);
    $('again').addEventListener('click', start);
    $('escape').addEventListener('click', () => giveKey('Esc'));
    const commandButtons = { play: 'play-pause', restart: 'restart', previous: 'previous-scene', next: 'next-scene' };
    for (const [id, command] of Object.entries(commandButtons)) $(id).addEventListener('click', () => giveCommand(command));
    $('seek').addEventListener('change', () => giveCommand(`seek ${$('seek').value}`));
    $('link').addEventListener('click', linkHere);
    for (const kind of ['pointermove', 'pointerdown', 'focusin'])
      document.addEventListener(kind, () => { lastActivity = performance.now(); document.body.classList.remove('idle'); });
    $('unfill').addEventListener('click', () => fill(false));
    $('fullscreen').addEventListener('click', toggleFullscreen);
    $('screenshot').addEventListener('click', screenshot);
    $('open').addEventListener('click', () => $('files').click());
    $('files').addEventListener('change', () => takeFiles([...$('files').files]));
    measureOutput();
    const fetchBytes = (name) =>
      fetch(name).then((r) => {
        if (!r.ok) throw new Error(`${name}: ${r.status} ${r.statusText}`);
        return r.arrayBuffer();
      });
    const compile = WebAssembly.compileStreaming
      ? WebAssembly.compileStreaming(fetch('vorl-page.wasm'))
      : fetchBytes('vorl-page.wasm').then((bytes) => WebAssembly.compile(bytes));
    const [compiled, picture, sound] = await Promise.all([
      compile,
      fetchBytes(`data/${kShowFiles.picture}`),
      fetchBytes(`data/${kShowFiles.sound}`),
    ]);
    wasm = compiled;
    files.picture = new Uint8Array(picture);
    files.sound = new Uint8Array(sound);
    nextRun = makeRun();
    // Only the address's own parameters can be refused.
    const module = await nextRun;
    const error = [...address.keys()].some((name) => name in kParameterFlags || name === 'blaster')
      ? checkCommandLine(module, commandLine()) : '';
    if (error) {
      show.state = 'refused';
      return notice(addressError(error));
    }
    ready();
  }

  load().catch((error) => fail(`The show cannot load: ${error.message}`));
})();
