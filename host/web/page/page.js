'use strict';
// The show on this page: the program's module draws on the canvas, plays the
// card's sound through Web Audio and takes the keys, paced by display frames.
(() => {
  const kMaxFileBytes = 64 * 1024 * 1024;
  const kAudioLatency = 0.06;  // s from a sample's show time to its scheduling, for the card to catch up
  const kShowFiles = { picture: 'kr-z12.gif', sound: 'rumble.wav' };
  const kKeyNames = {
    Escape: 'Esc', Enter: 'Enter', ' ': 'Space', Tab: 'Tab', Backspace: 'Backspace',
    ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right',
  };
  const kParameterFlags = { clock: '--clock', speed: '--speed' };

  const $ = (id) => document.getElementById(id);
  const screen = $('screen');
  const address = new URLSearchParams(location.search);
  const kiosk = address.has('kiosk');
  document.body.classList.toggle('kiosk', kiosk);

  // What the test and the visitor can see of the run.
  const show = (window.vorlShow = {
    state: 'loading', events: [], status: null, message: null,
    showTime: () => (performance.now() - wallAtShowZero) / 1000,
    // Page times in ms: the start button shown, the start asked for, the first picture with anything on it.
    times: { ready: null, start: null, firstPicture: null },
  });

  const native = document.createElement('canvas');  // the picture at its native size, none yet
  native.width = native.height = 0;
  let wasm = null;  // compiled once, instantiated for each run
  let nextRun = null;
  const files = {};
  let badDrop = null;
  let audio = null;
  let audioNoticed = false;
  let keys = [];
  let wallAtShowZero = 0;
  let audioAtShowZero = null;  // the audio context's time at show time 0, fixed at the first sound

  function notice(text) { $('notice').textContent = text; }

  // A failure the page itself meets, readable where the picture would be.
  function failOnCanvas(text) {
    show.state = 'failed';
    notice(text);
    fitCanvas();
    screen.width = fitted.width;
    screen.height = fitted.height;
    const c = screen.getContext('2d');
    c.fillStyle = '#000';
    c.fillRect(0, 0, screen.width, screen.height);
    c.fillStyle = '#f0c060';
    c.font = `${Math.max(12, Math.round(screen.height / 24))}px sans-serif`;
    c.textAlign = 'center';
    c.fillText(text, screen.width / 2, screen.height / 2, screen.width * 0.9);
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
      .replace(/--clock/g, 'clock=').replace(/--speed/g, 'speed=').replace(/--env/g, 'blaster=');
  }

  // The largest 4:3 area the stage allows, in device pixels.
  let fitted = { width: 0, height: 0 };
  function fitCanvas() {
    const stage = $('stage');
    const ratio = window.devicePixelRatio || 1;
    const cssWidth = Math.min(stage.clientWidth, (stage.clientHeight * 4) / 3);
    const width = Math.max(4, Math.floor((cssWidth * ratio) / 4) * 4);
    const height = (width / 4) * 3;
    screen.style.width = `${width / ratio}px`;
    screen.style.height = `${height / ratio}px`;
    if (fitted.width === width && fitted.height === height) return false;
    fitted = { width, height };
    return true;
  }

  // Sharp scaling: the canvas holds the picture by the largest whole factor per
  // axis that fits, nearest neighbour; the browser's linear scaling of the canvas
  // to its place on the page does the fraction left.
  function drawScaled() {
    if (!native.width) return;
    const across = Math.max(1, Math.floor(fitted.width / native.width));
    const down = Math.max(1, Math.floor(fitted.height / native.height));
    if (screen.width !== native.width * across || screen.height !== native.height * down) {
      screen.width = native.width * across;
      screen.height = native.height * down;
    }
    const c = screen.getContext('2d');
    c.imageSmoothingEnabled = false;
    c.drawImage(native, 0, 0, screen.width, screen.height);
  }

  function playSamples(samples, channels, rate, start) {
    if (!audio) return;
    if (audio.state !== 'running') {
      if (!audioNoticed) notice('The browser holds the sound back: the show goes on without it.');
      audioNoticed = true;
      return;
    }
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
    nextFrame() { return new Promise((resolve) => requestAnimationFrame(resolve)); },
    present(rgba, width, height) {
      if (native.width !== width || native.height !== height) {
        native.width = width;
        native.height = height;
      }
      const pixels = new Uint8ClampedArray(rgba);
      native.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
      drawScaled();
      if (show.times.firstPicture === null && pixels.some((v, i) => i % 4 !== 3 && v !== 0))
        show.times.firstPicture = performance.now();
      if (show.state === 'starting') show.state = 'running';
    },
    takeKey() { return keys.shift(); },
    audioReady() { return audio !== null; },
    play: playSamples,
    record(line) { show.events.push(JSON.parse(line)); },
    ended(status, message) {
      show.status = status;
      show.message = message;
      show.state = 'ended';
      if (message) notice(message);
      if (!kiosk) $('again').hidden = false;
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
      onAbort: (what) => failOnCanvas(`The show stopped: ${errors.at(-1) || what}`),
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

  async function start(event) {
    if (badDrop) return notice(badDrop);
    show.times.start = event && event.timeStamp ? event.timeStamp : performance.now();
    show.times.firstPicture = null;
    $('start').hidden = true;
    $('again').hidden = true;
    if (!audio) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (Context) {
        audio = new Context();
        audio.resume();
      } else {
        notice('No Web Audio here: the show goes on without sound.');
      }
    }
    keys = [];
    show.events = [];
    show.status = show.message = null;
    show.state = 'starting';
    const module = await (nextRun || makeRun());
    nextRun = null;
    module.callMain(commandLine());
  }

  function screenshot() {
    if (!native.width) return;
    native.toBlob((blob) => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = `vorl-intro-${new Date().toISOString().replace(/[:.]/g, '-')}.png`;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    }, 'image/png');
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else $('stage').requestFullscreen().catch(() => {});
  }

  function onKey(event) {
    if (event.key === 'F12') {
      event.preventDefault();
      if (!event.repeat) screenshot();
    } else if (event.altKey && event.key === 'Enter') {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
    } else if (show.state === 'running' && !event.ctrlKey && !event.altKey && !event.metaKey) {
      const name = kKeyNames[event.key] || (event.key.length === 1 || /^F\d+$/.test(event.key) ? event.key : null);
      if (!name) return;
      // The function keys keep their meaning to the browser as well.
      if (!/^F\d+$/.test(name)) event.preventDefault();
      keys.push(name);
    }
  }

  // A dropped file takes the place of ours: a WAV the sound's, anything else the picture's.
  async function onDrop(event) {
    event.preventDefault();
    document.body.classList.remove('dragging');
    const dropped = [...event.dataTransfer.files];
    if (!dropped.length) return;
    badDrop = null;
    for (const file of dropped) {
      if (file.size > kMaxFileBytes) {
        badDrop = `${file.name} is over 64 MB: the show does not start.`;
        return notice(badDrop);
      }
    }
    const names = [];
    for (const file of dropped) {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const riff = String.fromCharCode(...bytes.subarray(0, 4)) === 'RIFF';
      files[riff || /\.wav$/i.test(file.name) ? 'sound' : 'picture'] = bytes;
      names.push(file.name);
    }
    notice(`With ${names.join(' and ')}.`);
    nextRun = null;
    if (show.state !== 'starting' && show.state !== 'running') start();
  }

  async function load() {
    window.addEventListener('keydown', onKey);
    window.addEventListener('resize', () => { if (fitCanvas()) drawScaled(); });
    document.addEventListener('fullscreenchange', () => { if (fitCanvas()) drawScaled(); });
    document.addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dragging'); });
    document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
    document.addEventListener('drop', onDrop);
    $('start').addEventListener('click', start);
    $('again').addEventListener('click', start);
    $('fullscreen').addEventListener('click', toggleFullscreen);
    $('screenshot').addEventListener('click', screenshot);
    fitCanvas();
    const fetchBytes = (name) =>
      fetch(name).then((r) => {
        if (!r.ok) throw new Error(`${name}: ${r.status} ${r.statusText}`);
        return r.arrayBuffer();
      });
    const [compiled, picture, sound] = await Promise.all([
      fetchBytes('vorl-page.wasm').then((bytes) => WebAssembly.compile(bytes)),
      fetchBytes(`data/${kShowFiles.picture}`),
      fetchBytes(`data/${kShowFiles.sound}`),
    ]);
    wasm = compiled;
    files.picture = new Uint8Array(picture);
    files.sound = new Uint8Array(sound);
    nextRun = makeRun();
    const error = checkCommandLine(await nextRun, commandLine());
    if (error) {
      show.state = 'refused';
      return notice(addressError(error));
    }
    show.state = 'ready';
    if (address.has('autoplay')) return start();
    $('start').hidden = false;
    show.times.ready = performance.now();
  }

  load().catch((error) => failOnCanvas(`The show cannot load: ${error.message}`));
})();
