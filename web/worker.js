// The program's own thread: the show runs here, off the page's main thread,
// draws into the page's canvas (an OffscreenCanvas handed over by page.js)
// and feeds the AudioWorklet through a MessagePort of its own, so that
// nothing the main thread does stands between the show and its sound.
// page.js sends keys, the pause, the canvas's area and the start; this
// thread sends back what window.vornalisk shows (the trace, the console,
// the state), at most one message a display refresh while the show runs.
'use strict';
importScripts('vornalisk.js');

const kRateHz = 44100;
// Without a report from the worklet this long after the start, or after its
// last one (not counting pauses), the show goes on silent, timed by the clock.
const kSoundDeadlineMs = 2000;

// ---- what goes to the page: gathered during a turn, sent when the turn ends

// Each message carries the number the page gave the play it is about, so
// that the page can leave out what an earlier play still had to say.
let outbox = {}, flushedAt = 0, playNumber = 0;
function tell(name, value) { (outbox[name] ??= []).push(value); }
function flush() {
  if (Object.keys(outbox).length === 0) return;
  const from = performance.now();
  outbox.play = playNumber;
  postMessage(outbox);
  outbox = {};
  flushedAt = performance.now();
  ownMs += flushedAt - from;
}

// The page's own work between the show's turns (drawing at a display
// refresh, sending its news), in ms: counted in the next picture's cost.
let ownMs = 0;

// ---- sound: the worklet's port, or the clock when the worklet does not play

let soundPort = null;
let noSound = null;  // why the page has no sound device, once it knows
let play = 0;  // this play's number: the worklet's reports from an earlier one are stale
let paused = false;
let playing = false;  // a play has started and not ended
let handed = 0, lastPlayed = 0;
let recordSeconds = 0, recorded = 0;
const sound = {
  mode: 'pending',  // pending (no report yet), live, silent
  reported: 0, reportedAt: 0, waitedMs: 0, waitFrom: 0,
  clockBase: 0, clockFrom: 0,  // silent: frames played by `clockFrom`
};

function startSound() {
  handed = lastPlayed = recorded = 0;
  Object.assign(sound, {mode: 'pending', reported: 0,
                        reportedAt: performance.now(), waitedMs: 0, waitFrom: performance.now(),
                        clockBase: 0, clockFrom: performance.now()});
  if (soundPort) soundPort.postMessage({reset: ++play});
  if (noSound) goSilent(noSound);
}

// `why` the device could not be opened, or `what` became of it.
function goSilent(why, what = `no sound device could be opened (${why})`) {
  if (sound.mode === 'silent') return;
  sound.mode = 'silent';
  sound.clockBase = lastPlayed;
  sound.clockFrom = performance.now();
  if (soundPort) soundPort.postMessage({reset: ++play});  // a late start stays quiet
  // The native program's line when it has no sound device.
  tell('notice', `vornalisk: ${what}; the show runs silent, timed by the clock`);
}

function onWorkletReport(e) {
  const m = e.data;
  if (m.spare) {
    if (spares.length < kSpares) spares.push(m.spare);
    return;
  }
  if (m.play !== play || sound.mode === 'silent') return;
  sound.mode = 'live';
  sound.reported = m.played;
  sound.reportedAt = sound.waitFrom = performance.now();
  sound.waitedMs = 0;
}

// Frames played, read finely: the worklet's last report plus the time since
// (or the clock's frames), never past what has been handed, never going back.
function played() {
  const now = performance.now();
  let p = lastPlayed;
  if (sound.mode === 'live') {
    p = sound.reported;
    if (!paused && sound.reported > 0) p += Math.min((now - sound.reportedAt) * kRateHz / 1000, 512);
    // A device that stops playing mid-show (taken away, or a context the
    // browser suspends) leaves the show to the clock, as one that never started.
    if (!paused) sound.waitedMs += now - sound.waitFrom;
    sound.waitFrom = now;
    if (sound.waitedMs > kSoundDeadlineMs) goSilent(null, 'the sound device stopped playing for 2 s');
  } else if (sound.mode === 'silent') {
    if (paused) sound.clockFrom = now;
    p = sound.clockBase + (now - sound.clockFrom) * kRateHz / 1000;
    if (p > handed) {  // the clock waits for the stream, as a device playing silence would
      p = handed;
      sound.clockBase = handed;
      sound.clockFrom = now;
    }
  } else {
    if (!paused) sound.waitedMs += now - sound.waitFrom;
    sound.waitFrom = now;
    if (sound.waitedMs > kSoundDeadlineMs) goSilent('it did not start within 2 s');
  }
  lastPlayed = Math.max(lastPlayed, Math.min(Math.floor(p), handed));
  return lastPlayed;
}

function handAudio(view) {
  handed += view.length / 2;
  if (recordSeconds && recorded < recordSeconds * kRateHz) {
    const keep = view.slice(0, Math.min(view.length, (recordSeconds * kRateHz - recorded) * 2));
    recorded += keep.length / 2;
    tell('audio', keep);
  }
  if (sound.mode !== 'silent' && soundPort) lend(view);
}

// The sound goes to the worklet in buffers it gives back once they are
// played, so that a play leaves no garbage in either thread: sent as
// copies, the worklet's heap grew by all the sound heard until its
// collector ran, a 15 MB sawtooth over three short plays.
const kLentSamples = 4096;  // a buffer's size: a batch of 20 ms (1764) fits twice
const kSpares = 16;         // more than the worklet ever holds at once
const spares = [];
function lend(view) {
  // A copy: the program's memory moves on.
  let buffer = null;
  const at = spares.findIndex((b) => b.length >= view.length);
  if (at >= 0) {
    buffer = spares[at];
    spares[at] = spares[spares.length - 1];
    spares.pop();
  } else {
    buffer = new Int16Array(Math.max(view.length, kLentSamples));
  }
  buffer.set(view);
  soundPort.postMessage({samples: buffer, length: view.length}, [buffer.buffer]);
}

// ---- picture: the newest one heard, enlarged by whole numbers (nearest);
// the page's smooth scaling takes it to its letterboxed area.

let screen = null, screenCtx = null;
let area = [640, 480];  // the canvas's area on the page, in device pixels
let shown = -1;          // the number of the picture on the canvas
let shownScale = [1, 1];  // how much the canvas enlarges it (a newer picture may wait in `picture`)
let picture = null, pictureCtx = null;  // the picture as it came, 320 x 200 or 640 x 400
let latest = -1;         // the number of the picture in `picture`
let painting = 0;        // an animation frame is asked for

// Draws the newest picture heard (the program's `render` puts it in
// `picture`) onto the canvas, enlarged for its area.
let render = null;  // the live program's vk_page_render
function paint() {
  const from = performance.now();
  if (render) render();
  painting = 0;
  draw();
  ownMs += performance.now() - from;
  stretch(from);
}

// Draws the picture in `picture` onto the canvas, enlarged for its area.
function draw() {
  if (!screen || !picture) return;
  const fx = Math.max(1, Math.floor(area[0] / picture.width));
  const fy = Math.max(1, Math.floor(area[1] / picture.height));
  if (screen.width !== picture.width * fx || screen.height !== picture.height * fy) {
    screen.width = picture.width * fx;
    screen.height = picture.height * fy;
    tell('scale', [fx, fy]);
  }
  screenCtx.imageSmoothingEnabled = false;
  screenCtx.drawImage(picture, 0, 0, screen.width, screen.height);
  if (shown !== latest) tell('drawn', [latest, picture.width]);
  shown = latest;
  shownScale = [fx, fy];
}

// The canvas is drawn once a display refresh, with the newest picture (the
// 70 Hz show on a 60 Hz display leaves some unseen); where a worker has no
// animation frames, at once.
function paintSoon() {
  if (!self.requestAnimationFrame) return draw();
  if (!painting) painting = requestAnimationFrame(paint);
}

// A newer picture has been heard: drawn at the next refresh (at once where
// a worker has no animation frames).
function want() {
  if (!self.requestAnimationFrame) return render && render();
  if (!painting) painting = requestAnimationFrame(paint);
}

function show(rgba, width, height, number) {
  if (!picture || picture.width !== width || picture.height !== height) {
    picture = new OffscreenCanvas(width, height);
    pictureCtx = picture.getContext('2d');
  }
  // A view of the program's memory, put at once, before the memory can move.
  const bytes = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, width * height * 4);
  pictureCtx.putImageData(new ImageData(bytes, width, height), 0, 0);
  latest = number;
  paintSoon();
}

// ---- the program

let keys = [];
let options = [];
const wasm = WebAssembly.compileStreaming
  ? WebAssembly.compileStreaming(fetch('vornalisk.wasm'))
      .catch(() => fetch('vornalisk.wasm').then((r) => r.arrayBuffer()).then(WebAssembly.compile))
  : fetch('vornalisk.wasm').then((r) => r.arrayBuffer()).then(WebAssembly.compile);
// An instance waits for the module for ever when it does not come: the page says why.
wasm.catch((e) => postMessage({failed: unloaded(e)}));

// Wakes after `ms` milliseconds (0: at once, after the messages waiting have
// been handled: a MessageChannel has no 4 ms clamp).
const wakeChannel = new MessageChannel();
const wakers = [];
wakeChannel.port1.onmessage = () => wakers.shift()();
// What the page shows goes at most once a display refresh while the show
// runs flat out, and whenever it sleeps.
function later(ms) {
  if (ms > 0 || performance.now() - flushedAt >= 16) flush();
  stretch(wokeAt);
  return new Promise((wake) => {
    const woke = () => {
      wokeAt = performance.now();
      wake();
    };
    if (ms > 0) return setTimeout(woke, ms);
    wakers.push(woke);
    wakeChannel.port2.postMessage(0);
  });
}

// A slower processor, for bench/web_bench.mjs (Chromium slows a page's main
// thread when asked, never a worker): with `self.vkSlowdown` at 4 each turn
// of this thread (the show's work between two turns of the browser, a
// drawing at a refresh) is drawn out, busily, to four times its length.
self.vkSlowdown = 1;
let wokeAt = 0;
function stretch(from) {
  if (self.vkSlowdown <= 1 || !from) return;
  const now = performance.now();
  for (const until = now + (now - from) * (self.vkSlowdown - 1); performance.now() < until;);
}

// One instance of the program runs every play: a move to another part, a
// seek, a module or "Play again" stops the run in it at its next turn (the
// host's yield says so, and the program unwinds to main) and runs the
// program again there, so that a play costs no new memory. The runs take
// turns: a run asked for while another is still in the instance waits for it
// to end.

// The functions the web host calls (web/web_host.cpp) for run `id`. A run
// that is no longer the live one (the visitor moved on) is told at its next
// turn to stop, and until then is neither seen nor heard.
let live = 0, nextId = 1;
function hostFor(id) {
  const mine = () => id === live;
  return {
    yield: (ms) => mine() ? later(ms).then(() => !mine()) : Promise.resolve(true),
    played: () => mine() ? played() : 0,
    audio: (view) => mine() && handAudio(view),
    show: (rgba, width, height, number) => mine() && show(rgba, width, height, number),
    want: () => mine() && want(),
    key: () => mine() && keys.length ? keys.shift() : -1,
    paused: () => !mine() || paused,
    console: (c) => mine() && tell('console', String.fromCharCode(c)),
    started: () => mine() && tell('state', 'running'),
    soundEnds() { if (mine() && sound.mode !== 'silent' && soundPort) soundPort.postMessage({end: true}); },
    message: (text) => mine() && tell('message', text),
    cost(showMs, hostMs) {
      if (!mine()) return;
      tell('cost', [showMs, hostMs + ownMs]);
      ownMs = 0;
    },
    position: (partLine, timeLine, bar, showSeconds) =>
      mine() && tell('position', [partLine, timeLine, bar, showSeconds]),
    ended(code) {
      if (!mine()) return;
      playing = false;
      tell('ended', code);
      flush();
    },
  };
}

// The trace's lines of run `id`, as the program writes them.
function traceFor(id) {
  const decoder = new TextDecoder();
  let rest = '';
  return (bytes) => {
    if (id !== live) return;
    const lines = (rest + decoder.decode(bytes, {stream: true})).split('\n');
    rest = lines.pop();
    for (const line of lines) tell('trace', line);
  };
}

// An instance of the program; `run` is what its run now hears (the web
// host's functions, the trace, the program's own lines on stderr). Every
// instance shares the one compiled module (one fetch of the wasm).
function makeProgram(run) {
  return createVornalisk({
    noInitialRun: true,
    print: () => {},
    printErr: (line) => run.printErr(line),
    instantiateWasm(imports, receive) {
      wasm.then((module) => WebAssembly.instantiate(module, imports)
                                .then((instance) => receive(instance, module)));
      return {};
    },
    preRun: [(m) => {
      m.vkHost = run.host;
      const device = m.FS.makedev(64, 0);
      m.FS.registerDevice(device, {
        open() {}, close() {}, read() { return 0; },
        write(stream, buffer, offset, length) {
          run.trace(buffer.subarray(offset, offset + length));
          return length;
        },
      });
      m.FS.mkdev('/dev/vornalisk-trace', device);
    }],
  });
}

// What the instance's run hears; set for each run as it begins.
const nothing = () => {};
const current = {host: null, trace: nothing, printErr: nothing, done: nothing};
let program = null;  // the instance (a promise), made with the page's options
let busy = false;    // a run is in the instance (its main has not returned)
let waiting = null;  // the run to begin when the instance is free

// Begins `run` ({id, host, trace, printErr, argv, module, done}) in the
// instance once the run before it has ended; a newer ask replaces one still
// waiting.
function runInProgram(run) {
  waiting = run;
  if (!busy) program.then(beginWaiting, nothing);
}

function beginWaiting(m) {
  if (busy || !waiting) return;
  const run = waiting;
  waiting = null;
  busy = true;
  Object.assign(current, run);
  m.vkHost = run.host;
  // The visitor's module, a file of the program's own (its name as the visitor's file has it).
  if (run.module) m.FS.writeFile(run.module.name, new Uint8Array(run.module.bytes));
  // A click on the display's bar: the run begins at the point under it.
  if (run.bar !== undefined) m._vk_page_start_at_bar(run.bar);
  const ended = run.host.ended;
  let over = false;
  const free = (code) => {
    if (over) return;
    over = true;
    if (run.module) try { m.FS.unlink(run.module.name); } catch {}
    busy = false;
    run.done(code);
    beginWaiting(m);
  };
  run.host.ended = (code) => {
    ended(code);
    free(code);
  };
  wokeAt = performance.now();
  try {
    m.callMain(run.argv);
  } catch (e) {
    // The program failed in a way it has no line for: the page says so.
    postMessage({failed: `The program stopped: ${e?.message ?? e}`});
    free(-1);
  }
  flush();
}

// The program's own lines about run `id` (a module's samples cut short) are the page's notices.
function printErrFor(id) {
  return (line) => {
    console.warn(line);
    if (id === live && line.startsWith('vornalisk: ')) tell('notice', line);
  };
}

// Runs the program with `argv`, unseen and unheard, as far as its first turn
// (where it stops); `done(code, said, turned)` hears how it ended, what it
// said and whether it got as far as a turn. In the page's instance, or, where
// that is busy with the show, in one of its own that is then let go.
function runUnseen(argv, done) {
  let said = null, turned = false;
  const host = {
    yield: () => { turned = true; return Promise.resolve(true); },
    played: () => 0, audio: nothing, show: nothing, want: nothing, key: () => -1,
    paused: () => false,
    cost: nothing, console: nothing, started: nothing, soundEnds: nothing, position: nothing,
    message: (text) => { said = text; },
    ended: nothing,
  };
  const run = {id: nextId++, host, trace: nothing, printErr: nothing, argv,
               done: (code) => done(code, said, turned)};
  if (!busy && !waiting) return runInProgram(run);
  host.ended = run.done;
  makeProgram(run).then((m) => m.callMain(argv), nothing).catch(nothing);
}

// The program's check of the page's options, in the page's instance before
// the click: when the program ends before its first turn (a bad option,
// ?help), what it said is the page's before the click. It also runs the
// program's start (the options, the machine's making, the emulated PC's
// start) once, so that the browser has compiled its functions when the show
// begins.
function check() {
  runUnseen(options.slice(), (code, said, turned) => {
    if (!turned) postMessage({checked: {code, message: said}});
  });
}

// What the page says when the program's files do not come: what to do about it.
function unloaded(e) {
  return `The program (vornalisk.wasm, vornalisk.js) could not be loaded (${e?.message ?? e}). ` +
         'The page\'s folder may be incomplete: serve every file the build put in build-web/.';
}

function start(message) {
  flush();  // the play before's last news, under its own number
  playNumber = message.play;
  const id = live = nextId++;
  if (message.argv) options = message.argv;
  keys = [];
  paused = false;
  recordSeconds = message.recordSeconds || 0;
  playing = true;
  render = null;
  startSound();
  program.then((m) => {
    if (id === live) render = () => id === live && m._vk_page_render();
  }, (e) => postMessage({failed: unloaded(e)}));
  runInProgram({id, host: hostFor(id), trace: traceFor(id), printErr: printErrFor(id),
                argv: options.slice(), module: message.module, bar: message.bar,
                done: () => flush()});
  ownMs = 0;
}

onmessage = (e) => {
  const m = e.data;
  if (m.key !== undefined) keys.push(m.key);
  if (m.paused !== undefined) paused = m.paused;
  if (m.area) {
    area = m.area;
    paintSoon();
  }
  if (m.screen) {
    screen = m.screen;
    screenCtx = screen.getContext('2d');
  }
  if (m.soundPort) {
    soundPort = m.soundPort;
    soundPort.onmessage = onWorkletReport;
  }
  if (m.noSound) {
    noSound = m.noSound;
    if (playing && sound.mode === 'pending') goSilent(noSound);
    flush();
  }
  if (m.options) {
    options = m.options;
    program = makeProgram(current);
    program.then(check, (e) => postMessage({failed: unloaded(e)}));
  }
  if (m.start) start(m);
  // The running order, as --list-parts prints it (the show run through
  // unseen: asked for on the card, or while the show is paused).
  if (m.parts) runUnseen(['--list-parts'], (code, said) => postMessage({parts: code === 0 ? said : ''}));
  if (m.screenshot && picture) {
    // The exact picture (320 x 200, or the text screen's 640 x 400) as a PNG.
    const number = latest;
    picture.convertToBlob({type: 'image/png'}).then((png) => postMessage({screenshot: {png, number}}));
  }
  if (m.grab) {
    // The canvas as it is, for scripts (the tests take it back to the picture).
    const data = screen && picture ? screenCtx.getImageData(0, 0, screen.width, screen.height) : null;
    postMessage({grab: data && {number: shown, width: screen.width, height: screen.height,
                                scale: shownScale,
                                data: data.data}}, data ? [data.data.buffer] : []);
  }
};
