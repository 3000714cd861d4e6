// The page around the program: the start card, the canvas, the keys, the
// sound (an AudioWorklet), and window.vornalisk for scripts. The program
// itself (vornalisk.js, vornalisk.wasm) is the same show as the native one;
// its web host (web/web_host.cpp) calls the functions of `host` below.
'use strict';
(function () {
  const kRateHz = 44100;
  const kAheadFrames = kRateHz * 50 / 1000;  // what the show keeps queued (frontend/hosts/pacing.h)
  const $ = (id) => document.getElementById(id);
  const stage = $('stage'), canvas = $('screen'), ctx = canvas.getContext('2d');

  // What scripts can read: the trace's lines (header first), the console's
  // text, and the state of the run.
  const page = window.vornalisk = {
    state: 'card',  // card, starting, running, ended, error
    trace: [],
    console: '',
    message: '',
    exitCode: null,
    paused: false,
    drawn: -1,            // number of the picture on the canvas
    scale: [1, 1],        // the canvas is the picture enlarged this much across and down
    underruns: [],        // seconds of sound played when the worklet's queue ran dry
    firstGraphicsMs: null,  // from the start click to the first mode-13h picture on the canvas
    clickedAt: null,
    // Set window.vornaliskRecordSeconds before the page loads to keep the
    // first seconds of what is sent to the worklet in `audio` (interleaved).
    audio: null,
    audioFrames: 0,
    options: argvFromQuery(location.search),
    // What each picture cost, in ms: showMs[i] is the show's work for the
    // picture of trace[i + 1]; hostMs[i] the host's for the one before.
    showMs: [],
    hostMs: [],
  };

  // ?type=y&start-entry=4 is --type y --start-entry 4; a name without a value is a flag.
  function argvFromQuery(search) {
    const argv = [];
    for (const [name, value] of new URLSearchParams(search)) {
      argv.push('--' + name);
      if (value !== '') argv.push(value);
    }
    return argv;
  }

  function showMessage(text) {
    page.message = text;
    $('message-text').textContent = text;
    $('message').hidden = false;
    $('start').hidden = true;
  }

  function missingFeature() {
    if (typeof WebAssembly !== 'object')
      return 'This browser cannot run WebAssembly, which the show needs. Any current ' +
             'Firefox, Chrome, Edge or Safari can.';
    // The smallest module with a 128-bit SIMD instruction (i32x4.splat).
    const simd = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0,
                                 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11]);
    if (!WebAssembly.validate(simd))
      return 'This browser\'s WebAssembly has no SIMD, which the show is built with. Any ' +
             'Firefox, Chrome or Edge since 2021, or Safari since 2023, has it.';
    if (!window.isSecureContext)
      return 'The show\'s sound needs this page over https (or from localhost): ' +
             'browsers offer AudioWorklet only there.';
    if (!window.AudioContext || !window.AudioWorkletNode)
      return 'This browser has no AudioWorklet, which the show\'s sound needs. Any current ' +
             'Firefox, Chrome, Edge or Safari has.';
    if (typeof createVornalisk !== 'function')
      return 'The program (vornalisk.js) did not load; the page\'s folder is incomplete.';
    return null;
  }

  // ---- sound

  let audioContext = null, output = null;
  let handed = 0, reported = 0, reportedAt = 0, lastPlayed = 0;

  // The context and its worklet are made with the page (a browser keeps
  // them silent until a click); the click only resumes them.
  let soundReady = null;
  function makeSound() {
    audioContext = new AudioContext({sampleRate: kRateHz, latencyHint: 'interactive'});
    soundReady = audioContext.audioWorklet.addModule('worklet.js').then(() => {
      output = new AudioWorkletNode(audioContext, 'vornalisk-output', {
        numberOfInputs: 0, outputChannelCount: [2],
        processorOptions: {startFrames: kAheadFrames}});
      output.port.onmessage = (e) => {
        reported = e.data.played;
        reportedAt = performance.now();
        while (page.underruns.length < e.data.underruns)
          page.underruns.push(e.data.lastUnderrun / kRateHz);
      };
      output.connect(audioContext.destination);
    });
    soundReady.catch(() => {});  // reported when the show is started
  }

  async function openSound() {
    const resumed = audioContext.resume();  // within the click, as browsers ask
    await soundReady;
    output.port.postMessage({reset: true});
    if (Number.isFinite(volume)) output.port.postMessage({volume: volume / 100});
    handed = reported = lastPlayed = 0;
    reportedAt = performance.now();
    page.underruns = [];
    await resumed;
  }

  // Frames played, read finely: the worklet's last report plus the time
  // since, never past what it has been given, never going back.
  function played() {
    let p = reported;
    if (!page.paused && !document.hidden && reported > 0)
      p += Math.min((performance.now() - reportedAt) * kRateHz / 1000, 512);
    lastPlayed = Math.max(lastPlayed, Math.min(Math.floor(p), handed));
    return lastPlayed;
  }

  function keepAudio(samples) {
    const seconds = window.vornaliskRecordSeconds;
    if (!seconds) return;
    if (!page.audio) page.audio = new Int16Array(Math.round(seconds * kRateHz) * 2);
    const room = page.audio.length - page.audioFrames * 2;
    const n = Math.min(room, samples.length);
    page.audio.set(samples.subarray(0, n), page.audioFrames * 2);
    page.audioFrames += n / 2;
  }

  function setPaused(paused) {
    if (page.state !== 'running' || paused === page.paused) return;
    page.paused = paused;
    $('paused').hidden = !paused;
    $('pause-button').textContent = paused ? 'Go on' : 'Pause';
    if (audioContext) paused ? audioContext.suspend() : audioContext.resume();
  }

  // ---- picture

  const picture = document.createElement('canvas');
  const pictureCtx = picture.getContext('2d');
  let frame = null, frameDirty = false, frameNumber = -1, shape = [4, 3];

  function layout() {
    const w = stage.clientWidth, h = stage.clientHeight;
    let aw = w, ah = Math.floor(w * shape[1] / shape[0]);
    if (ah > h) ah = h, aw = Math.floor(h * shape[0] / shape[1]);
    Object.assign(canvas.style, {left: ((w - aw) >> 1) + 'px', top: ((h - ah) >> 1) + 'px',
                                 width: aw + 'px', height: ah + 'px'});
    // Sharp: whole-number enlargement of the picture that fits the area's device pixels.
    const dpr = window.devicePixelRatio || 1;
    const pw = frame ? frame.width : 320, ph = frame ? frame.height : 200;
    const fx = Math.max(1, Math.floor(aw * dpr / pw)), fy = Math.max(1, Math.floor(ah * dpr / ph));
    if (canvas.width !== pw * fx || canvas.height !== ph * fy) {
      canvas.width = pw * fx;
      canvas.height = ph * fy;
      frameDirty = true;
    }
    page.scale = [fx, fy];
  }

  function draw() {
    requestAnimationFrame(draw);
    if (!frameDirty || !frame) return;
    layout();
    pictureCtx.putImageData(frame, 0, 0);
    ctx.imageSmoothingEnabled = false;
    ctx.drawImage(picture, 0, 0, canvas.width, canvas.height);
    frameDirty = false;
    page.drawn = frameNumber;
    if (page.firstGraphicsMs === null && frame.width === 320 && page.clickedAt !== null)
      page.firstGraphicsMs = performance.now() - page.clickedAt;
  }

  // ---- keys

  let keys = [];
  const held = new Set();
  const kSpecialScan = {Escape: 0x01, Enter: 0x1C, Backspace: 0x0E, Tab: 0x0F};
  const kSpecialChar = {Escape: 27, Enter: 13, Backspace: 8, Tab: 9};

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  }

  function onKey(e, down) {
    if (e.key === 'F11') {
      if (down && !e.repeat) toggleFullscreen();
      e.preventDefault();
      return;
    }
    if (page.state === 'card') {
      if (down && !e.repeat && !['Shift', 'Control', 'Alt', 'Meta'].includes(e.key)) start();
      return;
    }
    if (page.state !== 'running' && page.state !== 'starting') return;
    if (e.key === 'p' || e.key === 'P' || e.key === 'Pause') {
      if (down && !e.repeat) setPaused(!page.paused);
      e.preventDefault();
      return;
    }
    if (e.ctrlKey || e.metaKey || e.altKey || e.repeat) return;
    const scan = kSpecialScan[e.key] || 0;
    const character = kSpecialChar[e.key] ||
                      (e.key.length === 1 && e.key.charCodeAt(0) < 0x7F ? e.key.charCodeAt(0) : 0);
    if (!scan && !character) return;
    e.preventDefault();
    // A release of a key pressed before the show began (the one that
    // started it) is not the show's.
    if (down) held.add(e.code);
    else if (!held.delete(e.code)) return;
    keys.push((down ? 1 << 16 : 0) | (scan << 8) | character);
  }

  // ---- the program

  const traceDecoder = new TextDecoder();
  let traceRest = '';

  // The functions the web host calls (web/web_host.cpp).
  const host = {
    yield(ms) {
      return new Promise((wake) => {
        if (ms > 0) return setTimeout(wake, ms);
        const channel = new MessageChannel();  // at once, after waiting events (no 4 ms clamp)
        channel.port1.onmessage = () => wake();
        channel.port2.postMessage(0);
      });
    },
    played,
    audio(view) {
      const samples = new Int16Array(view);  // a copy: the program's memory moves on
      handed += samples.length / 2;
      keepAudio(samples);
      output.port.postMessage({samples}, [samples.buffer]);
    },
    show(rgba, width, height, number) {
      if (!frame || frame.width !== width || frame.height !== height) {
        frame = new ImageData(width, height);
        picture.width = width;
        picture.height = height;
      }
      frame.data.set(rgba);
      frameNumber = number;
      frameDirty = true;
    },
    key() { return keys.length ? keys.shift() : -1; },
    paused() { return page.paused || document.hidden; },
    console(c) { page.console += String.fromCharCode(c); },
    started() {
      page.state = 'running';
      $('pause-button').hidden = false;
    },
    soundEnds() { output.port.postMessage({end: true}); },
    message(text) { showMessage(text); },
    cost(showMs, hostMs) {
      page.showMs.push(showMs);
      page.hostMs.push(hostMs);
    },
    ended(code) {
      page.exitCode = code;
      if (page.state === 'error' || page.message) {
        page.state = 'error';
        return;
      }
      page.state = 'ended';
      $('pause-button').hidden = true;
      $('ended').hidden = false;
      prepare();
    },
  };

  function traceWrite(bytes) {
    const text = traceRest + traceDecoder.decode(bytes, {stream: true});
    const lines = text.split('\n');
    traceRest = lines.pop();
    for (const line of lines) page.trace.push(line);
  }

  async function start() {
    if (page.state !== 'card' && page.state !== 'ended') return;
    page.clickedAt = performance.now();
    page.state = 'starting';
    $('start').hidden = true;
    $('ended').hidden = true;
    Object.assign(page, {trace: [], console: '', exitCode: null, drawn: -1, showMs: [],
                         hostMs: [], firstGraphicsMs: null, audio: null, audioFrames: 0,
                         paused: false});
    keys = [];
    held.clear();
    traceRest = '';
    try {
      await openSound();
    } catch (e) {
      page.state = 'error';
      showMessage('The sound could not be started: ' + e.message);
      return;
    }
    let program;
    try {
      program = await prepared;
    } catch (e) {
      page.state = 'error';
      showMessage('The program could not be loaded: ' + e);
      return;
    }
    prepared = null;
    program.callMain(page.options.slice());
  }

  // An instance of the program, for `programHost`, its trace going to `trace`.
  function makeProgram(programHost, trace, print) {
    return createVornalisk({
      noInitialRun: true,
      vkHost: programHost,
      print: (line) => print && console.log(line),
      printErr: (line) => print && console.warn(line),
      preRun: [(m) => {
        const device = m.FS.makedev(64, 0);
        m.FS.registerDevice(device, {
          open() {}, close() {}, read() { return 0; },
          write(stream, buffer, offset, length) {
            trace(buffer.subarray(offset, offset + length));
            return length;
          },
        });
        m.FS.mkdev('/dev/vornalisk-trace', device);
      }],
    });
  }

  // The program is compiled and made ready before the click (and again for
  // the next play once a show has ended), so that the show starts at once.
  let prepared = null;
  function prepare() {
    prepared = makeProgram(host, traceWrite, true);
    prepared.catch(() => {});  // reported when the show is started
  }

  // A browser compiles each of the program's functions when it first runs,
  // and every instance of the program shares what has been compiled. So once
  // the page has loaded, a throwaway instance runs the program's start (the
  // options, the machine's making, the emulated PC's start) with the page's
  // options, as far as its first turn, where it waits for ever, unseen and
  // unheard: the show itself then starts without compiling (about 20 ms).
  function warmUp() {
    const nothing = () => {};
    const silent = {
      yield: () => new Promise(nothing), played: () => 0, audio: nothing, show: nothing,
      key: () => -1, paused: () => false, cost: nothing, console: nothing, started: nothing,
      soundEnds: nothing, message: nothing, ended: nothing,
    };
    makeProgram(silent, nothing, false).then((m) => m.callMain(page.options.slice()), nothing)
        .catch(nothing);
  }

  // The two options that are the page's to follow (the program checks them
  // like every other, and refuses the show when one is wrong).
  const optionValue = (name) => {
    const at = page.options.indexOf(name);
    return at >= 0 ? page.options[at + 1] : undefined;
  };
  if (optionValue('--aspect') === 'square') shape = [8, 5];
  const volume = Number(optionValue('--volume') ?? 100);

  const missing = missingFeature();
  if (missing) {
    page.state = 'error';
    showMessage(missing);
    return;
  }
  window.addEventListener('keydown', (e) => onKey(e, true));
  window.addEventListener('keyup', (e) => onKey(e, false));
  window.addEventListener('resize', () => { frameDirty = true; });
  $('start').addEventListener('click', start);
  $('again').addEventListener('click', start);
  $('pause-button').addEventListener('click', () => setPaused(!page.paused));
  $('fullscreen-button').addEventListener('click', toggleFullscreen);
  canvas.addEventListener('dblclick', toggleFullscreen);
  let restTimer = 0;
  stage.addEventListener('mousemove', () => {
    stage.classList.remove('resting');
    clearTimeout(restTimer);
    restTimer = setTimeout(() => stage.classList.add('resting'), 2000);
  });
  document.addEventListener('visibilitychange', () => {
    if (audioContext && page.state === 'running' && !page.paused)
      document.hidden ? audioContext.suspend() : audioContext.resume();
  });
  makeSound();
  prepare();
  prepared.then(warmUp, () => {});
  layout();
  requestAnimationFrame(draw);
})();
