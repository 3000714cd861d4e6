// The program's own thread: the show runs here, off the page's main thread,
// draws into the page's canvas (an OffscreenCanvas handed over by page.js)
// and feeds the AudioWorklet through a MessagePort of its own, so that
// nothing the main thread does stands between the show and its sound.
// page.js sends keys, the pause, the canvas's area and the start; this
// thread sends back what window.vornalisk shows (the part, the console, the
// state, the trace when a script asks for it), at most one message every
// 50 ms while the on-screen display is shown, every 250 ms otherwise.
'use strict';
importScripts('vornalisk.js');

const kRateHz = 44100;
// Without a report from the worklet this long after the start, or after its
// last one (not counting pauses), the show goes on silent, timed by the clock.
const kSoundDeadlineMs = 2000;

// ---- what goes to the page: gathered over the show's turns and sent at
// most every kNewsMs (a message costs this thread far more than what it
// holds), at the next turn for what the page acts on (`soon`).

// Each message carries the number the page gave the play it is about, so
// that the page can leave out what an earlier play still had to say. A
// message costs this thread 30 to 50 us, whatever it holds: what the page
// acts on at once goes `soon`; the rest waits a quarter of a second, or
// 50 ms while the on-screen display shows the time in tenths.
const kNewsMs = 250, kDisplayNewsMs = 50;
let outbox = {}, flushedAt = 0, hurry = false, playNumber = 0;
function tell(name, value, soon = false) {
  (outbox[name] ??= []).push(value);
  hurry ||= soon;
}
// Of these the page takes only the newest.
function tellNewest(name, value, soon = false) {
  outbox[name] = [value];
  hurry ||= soon;
}
function flush() {
  hurry = false;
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
  tell('notice', `vornalisk: ${what}; the show runs silent, timed by the clock`, true);
}

function onWorkletReport(e) {
  const m = e.data;
  for (const spare of m.spares) if (spares.length < kSpares) spares.push(spare);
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
    if (!paused && sound.reported > 0) p += Math.min((now - sound.reportedAt) * kRateHz / 1000, 1024);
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
const kLentSamples = 8192;  // a buffer's size in samples, two a frame: a batch (75 ms and a picture's, 3940 frames) fits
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

let screen = null;       // the page's canvas
let gpu = null;          // the canvas's WebGL 2 drawing (makeGpu), or null: a 2D canvas
let screenCtx = null;    // its 2D context, without a gpu
let area = [640, 480];   // the canvas's area on the page, in device pixels
let shown = -1;          // the number of the picture on the canvas
let shownScale = [1, 1];  // how much the canvas enlarges it (a newer picture may wait)
let size = null;         // the picture's width and height as it came: 320 x 200 or 640 x 400
let latest = -1;         // the number of the picture waiting to be drawn (or drawn)
let latestSeconds = 0;   // and its time in the show
let painting = 0;        // an animation frame is asked for
let toldWidth = 0;       // the width of the picture the page was last told was drawn
// Without a gpu: the picture as it came, in colours, and the view of the
// program's memory it is put from (made again only when that memory moves).
let picture = null, pictureCtx = null, pictureData = null;

// With WebGL 2 the GPU looks the colours up: the screen's DAC indices go up
// as they are in the program's memory (a texture), the DAC's 256 colours as
// 256 words of red, green, blue and alpha bytes (uniforms: setting them
// costs a fraction of a texture's upload), and one triangle over the canvas
// fetches each canvas pixel's index (its picture pixel: whole multiples, no
// filtering) and then its colour, byte for byte.
const kVertexShader = `#version 300 es
void main() {
  gl_Position = vec4(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0,
                     0.0, 1.0);
}`;
const kFragmentShader = `#version 300 es
precision highp float;
precision highp int;
uniform highp usampler2D indices;
uniform highp uvec4 colours[64];  // four colours a vector, each 0xAABBGGRR
uniform ivec2 scale;  // canvas pixels a picture pixel, across and down
uniform int rows;     // the canvas's height
out vec4 colour;
void main() {
  ivec2 at = ivec2(gl_FragCoord.xy);
  at.y = rows - 1 - at.y;  // the picture's rows go down the canvas
  int index = int(texelFetch(indices, at / scale, 0).r);
  uint c = colours[index >> 2][index & 3];
  colour = vec4((uvec4(c, c >> 8, c >> 16, c >> 24) & 0xFFu)) / 255.0;
}`;

// Whether `gl` draws without a GPU, as far as its renderer's name tells.
function softwareGl(gl) {
  const info = gl.getExtension('WEBGL_debug_renderer_info');
  const renderer = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
  return /swiftshader|llvmpipe|softpipe|software/i.test(renderer);
}

// The drawing of DAC indices on `canvas`, or null where it has no WebGL 2
// (or one that does not draw the colours exactly, or draws in software: then
// the canvas is left for a 2D context, so it is tried on a canvas of its own
// first). `drawing`: what the page asked for ('webgl2', '2d', or nothing).
function makeGpu(canvas, tried = false, drawing = undefined) {
  if (!tried && (drawing === '2d' || !exactGpu(drawing))) return null;
  const gl = canvas.getContext('webgl2', {alpha: false, antialias: false, depth: false,
                                          stencil: false, premultipliedAlpha: false});
  if (!gl) return null;
  // fresh: it holds no picture yet; drawn: the canvas shows what it holds.
  const made = {gl, width: 0, height: 0, fresh: true, drawn: false};
  made.setUp = () => {
    const program = gl.createProgram();
    for (const [type, text] of [[gl.VERTEX_SHADER, kVertexShader], [gl.FRAGMENT_SHADER, kFragmentShader]]) {
      const shader = gl.createShader(type);
      gl.shaderSource(shader, text);
      gl.compileShader(shader);
      gl.attachShader(program, shader);
    }
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return false;
    gl.useProgram(program);
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
    for (const what of [gl.TEXTURE_MIN_FILTER, gl.TEXTURE_MAG_FILTER])
      gl.texParameteri(gl.TEXTURE_2D, what, gl.NEAREST);
    gl.uniform1i(gl.getUniformLocation(program, 'indices'), 0);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    made.colours = gl.getUniformLocation(program, 'colours');
    made.scale = gl.getUniformLocation(program, 'scale');
    made.rows = gl.getUniformLocation(program, 'rows');
    made.width = made.height = 0;
    made.shape = null;
    made.fresh = true;
    made.drawn = false;
    return true;
  };
  // The picture's indices and colours, from `heap` at `indices` and
  // `colours` (a multiple of 4); either 0: the one held already.
  made.upload = (heap, indices, width, height, colours) => {
    if (indices) {
      if (width !== made.width || height !== made.height) {
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.R8UI, width, height, 0, gl.RED_INTEGER, gl.UNSIGNED_BYTE, null);
        made.width = width;
        made.height = height;
      }
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, height, gl.RED_INTEGER, gl.UNSIGNED_BYTE, heap, indices);
      made.drawn = false;
    }
    if (colours) {
      gl.uniform4uiv(made.colours, new Uint32Array(heap.buffer, heap.byteOffset + colours, 256));
      made.drawn = false;
    }
    if (indices && colours) made.fresh = false;
  };
  // A canvas left undrawn at a display refresh keeps what it showed: the
  // picture held is drawn only when it is new there (or the canvas was
  // resized, or `again`: read back at once). The viewport and the uniforms
  // are set only when they change (each call costs).
  made.draw = (fx, fy, again = false) => {
    if (made.drawn && !again) return;
    made.drawn = true;
    const shape = [canvas.width, canvas.height, fx, fy];
    if (!made.shape || shape.some((v, i) => v !== made.shape[i])) {
      gl.viewport(0, 0, canvas.width, canvas.height);
      gl.uniform2i(made.scale, fx, fy);
      gl.uniform1i(made.rows, canvas.height);
      made.shape = shape;
    }
    gl.drawArrays(gl.TRIANGLES, 0, 3);
  };
  // The canvas as drawn, RGBA rows top to bottom.
  made.read = () => {
    const w = canvas.width, h = canvas.height, rows = new Uint8Array(w * h * 4);
    gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, rows);
    const data = new Uint8ClampedArray(w * h * 4);
    for (let y = 0; y < h; ++y) data.set(rows.subarray((h - 1 - y) * w * 4, (h - y) * w * 4), y * w * 4);
    return data;
  };
  if (!made.setUp()) return null;
  // A context the browser takes away comes back empty: its program and
  // textures are made again, and the next picture draws.
  canvas.addEventListener('webglcontextlost', (e) => e.preventDefault());
  canvas.addEventListener('webglcontextrestored', () => made.setUp());
  return made;
}

// Whether this browser's WebGL 2 draws a picture's colours exactly: two
// pixels (indices 0 and 255) enlarged 2 x 1, through two colours, on a canvas
// of its own; and, unless the page asked for it (`drawing` 'webgl2'), by a
// GPU: a WebGL that draws in software (SwiftShader, llvmpipe) has every
// frame of the canvas read back for the page's compositor, which costs this
// thread three times what a 2D canvas does (a whole show in headless
// Chromium at 960 x 600: 15.7 s against 5.1 s).
function exactGpu(drawing) {
  try {
    const canvas = new OffscreenCanvas(4, 1);
    const made = makeGpu(canvas, true);
    if (!made) return false;
    if (drawing !== 'webgl2' && softwareGl(made.gl)) {
      made.gl.getExtension('WEBGL_lose_context')?.loseContext();
      return false;
    }
    const heap = new Uint8Array(8 + 1024);  // indices at 4, colours at 8 (0 would be none)
    heap.set([0, 255], 4);
    heap.set([1, 127, 254, 255], 8);
    heap.set([253, 128, 2, 255], 8 + 255 * 4);
    made.upload(heap, 4, 2, 1, 8);
    made.draw(2, 1);
    const want = [1, 127, 254, 255, 1, 127, 254, 255, 253, 128, 2, 255, 253, 128, 2, 255];
    const got = made.read();
    made.gl.getExtension('WEBGL_lose_context')?.loseContext();
    return want.every((v, i) => got[i] === v);
  } catch {
    return false;
  }
}

// Draws the newest picture heard (the program's `render` hands it over)
// onto the canvas, enlarged for its area.
let render = null;  // the live program's vk_page_render
// Whether the page shows the on-screen display (which alone takes its lines),
// and the live program's vk_page_show_position (its lines at once).
let displayShown = false, showPosition = null;
// While the show plays, every refresh asks for the next: asked for anew
// from outside an animation frame, one costs several times as much.
function paint() {
  const from = performance.now();
  if (render) render();
  painting = playing && !paused ? requestAnimationFrame(paint) : 0;
  draw();
  ownMs += performance.now() - from;
  stretch(from);
}

// Draws the picture handed over last onto the canvas, enlarged for its area
// (`again`: also when the canvas shows it already, to be read back now).
function draw(again = false) {
  if (!screen || !size) return;
  const [width, height] = size;
  const fx = Math.max(1, Math.floor(area[0] / width));
  const fy = Math.max(1, Math.floor(area[1] / height));
  if (screen.width !== width * fx || screen.height !== height * fy) {
    screen.width = width * fx;
    screen.height = height * fy;
    tellNewest('scale', [fx, fy]);
    if (gpu) gpu.drawn = false;
  }
  if (gpu) {
    gpu.draw(fx, fy, again);
  } else {
    screenCtx.imageSmoothingEnabled = false;
    screenCtx.drawImage(picture, 0, 0, screen.width, screen.height);
  }
  // The first picture of a mode goes to the page at once (its time to the
  // first picture is one of the page's figures).
  if (shown !== latest) tellNewest('drawn', [latest, width, latestSeconds], width !== toldWidth);
  toldWidth = width;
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

// The picture in colours (RGBA) at `rgba` in the program's memory `heap`,
// put at once, before the memory can move.
function show(heap, rgba, width, height, number, seconds) {
  if (!picture || picture.width !== width || picture.height !== height) {
    picture = new OffscreenCanvas(width, height);
    pictureCtx = picture.getContext('2d');
  }
  const data = pictureData?.data;
  if (!data || data.buffer !== heap.buffer || data.byteOffset !== rgba || pictureData.width !== width ||
      pictureData.height !== height)
    pictureData = new ImageData(new Uint8ClampedArray(heap.buffer, rgba, width * height * 4), width, height);
  pictureCtx.putImageData(pictureData, 0, 0);
  size = [width, height];
  latest = number;
  latestSeconds = seconds;
  paintSoon();
}

// The picture as DAC indices and their colours, in the program's memory:
// uploaded to the GPU at once, drawn at the next refresh.
function showIndexed(heap, indices, width, height, colours, number, seconds) {
  gpu.upload(heap, indices, width, height, colours);
  size = [width, height];
  latest = number;
  latestSeconds = seconds;
  paintSoon();
}

// The canvas as it is: {number, width, height, scale, data (RGBA)}, or null.
// The GPU's canvas is drawn again first (what a display refresh showed is
// gone from it); the picture drawn is then the newest handed over.
function canvasNow() {
  if (!screen || !size) return null;
  if (gpu) draw(true);
  const data = gpu ? gpu.read() : screenCtx.getImageData(0, 0, screen.width, screen.height).data;
  return {number: shown, width: screen.width, height: screen.height, scale: shownScale, data};
}

// The exact picture (320 x 200, or the text screen's 640 x 400) as a PNG,
// and its number.
async function screenshot() {
  if (!gpu) {
    // The number first: a newer picture may come while the PNG is made.
    const number = latest;
    return {png: await picture.convertToBlob({type: 'image/png'}), number};
  }
  const now = canvasNow();
  const [width, height] = size, [fx, fy] = now.scale;
  const image = new ImageData(width, height);
  const from = new Uint32Array(now.data.buffer), to = new Uint32Array(image.data.buffer);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) to[y * width + x] = from[y * fy * now.width + x * fx];
  const canvas = new OffscreenCanvas(width, height);
  canvas.getContext('2d').putImageData(image, 0, 0);
  return {png: await canvas.convertToBlob({type: 'image/png'}), number: now.number};
}

// ---- the program

let keys = [];
let options = [];
let tracing = false;  // this play's trace rows go to the page (a script asked for them)

// The page's instance of the program, once it is made: told at once when
// keys come and when the show pauses, so that it need not ask at every turn.
let instance = null;
function keysCame() {
  instance?._vk_page_keys_arrived();
}
function setPaused(value) {
  paused = value;
  instance?._vk_page_set_paused(paused ? 1 : 0);
  if (!paused) paintSoon();
}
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
// What the page shows goes with the turn when it is due.
function later(ms) {
  if (hurry || performance.now() - flushedAt >= (displayShown ? kDisplayNewsMs : kNewsMs)) flush();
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
    show: (heap, rgba, width, height, number, seconds) =>
      mine() && show(heap, rgba, width, height, number, seconds),
    indexed: () => !gpu ? 0 : gpu.fresh ? 2 : 1,
    showIndexed: (heap, indices, width, height, colours, number, seconds) =>
      mine() && showIndexed(heap, indices, width, height, colours, number, seconds),
    want: () => mine() && want(),
    key: () => mine() && keys.length ? keys.shift() : -1,
    console: (c) => mine() && tell('console', String.fromCharCode(c)),
    tracing: () => mine() && tracing,
    trace: (line) => mine() && tell('trace', line),
    entry: (entry, ms) => mine() && tell('entry', [entry, ms]),
    started: () => mine() && tell('state', 'running', true),
    soundEnds() { if (mine() && sound.mode !== 'silent' && soundPort) soundPort.postMessage({end: true}); },
    message: (text) => mine() && tell('message', text, true),
    cost(showMs, hostMs, entry) {
      if (!mine()) return;
      (outbox.cost ??= []).push(showMs, hostMs + ownMs, entry);  // threes, flat
      ownMs = 0;
    },
    displayShown: () => displayShown,
    position: (partLine, timeLine, bar) => mine() && tellNewest('position', [partLine, timeLine, bar]),
    ended(code) {
      if (!mine()) return;
      playing = false;
      tell('ended', code);
      flush();
    },
  };
}

// An instance of the program; `run` is what its run now hears (the program's
// own lines on stderr; the web host's functions are the instance's vkHost,
// set for each run). Every instance shares the one compiled module (one
// fetch of the wasm).
function makeProgram(run) {
  return createVornalisk({
    noInitialRun: true,
    vkHost: run.host,
    print: () => {},
    printErr: (line) => run.printErr(line),
    instantiateWasm(imports, receive) {
      wasm.then((module) => WebAssembly.instantiate(module, imports)
                                .then((instance) => receive(instance, module)));
      return {};
    },
  });
}

// What the instance's run hears; set for each run as it begins.
const nothing = () => {};
const current = {host: null, printErr: nothing};
let program = null;  // the instance (a promise), made with the page's options
let busy = false;    // a run is in the instance (its main has not returned)
let waiting = null;  // the run to begin when the instance is free

// Begins `run` ({host, printErr, argv, module, bar, done}) in the instance
// once the run before it has ended; a newer ask replaces one still waiting.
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
  // What the run would have missed: the keys waiting, the pause.
  m._vk_page_keys_arrived();
  m._vk_page_set_paused(paused ? 1 : 0);
  // The visitor's module, a file of the program's own (its name as the visitor's file has it).
  if (run.module) m.FS.writeFile(run.module.name, new Uint8Array(run.module.bytes));
  // A click on the display's bar: the run begins at the point under it.
  if (run.bar !== undefined) m._vk_page_start_at_bar(run.bar);
  let over = false;
  const free = (code) => {
    if (over) return;
    over = true;
    if (run.module) try { m.FS.unlink(run.module.name); } catch {}
    busy = false;
    run.done(code);
    beginWaiting(m);
  };
  const ended = run.host.ended;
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
    if (id === live && line.startsWith('vornalisk: ')) tell('notice', line, true);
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
    played: () => 0, audio: nothing, show: nothing, indexed: () => 0, showIndexed: nothing,
    want: nothing, key: () => -1,
    cost: nothing, console: nothing, tracing: () => false, trace: nothing, entry: nothing,
    displayShown: () => false, started: nothing,
    soundEnds: nothing, position: nothing,
    message: (text) => { said = text; },
    ended: nothing,
  };
  const run = {host, printErr: nothing, argv, done: (code) => done(code, said, turned)};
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
  setPaused(false);
  tracing = message.trace === true;
  recordSeconds = message.recordSeconds || 0;
  toldWidth = 0;
  playing = true;
  render = showPosition = null;
  startSound();
  program.then((m) => {
    if (id !== live) return;
    render = () => id === live && m._vk_page_render();
    showPosition = () => id === live && m._vk_page_show_position();
  }, (e) => postMessage({failed: unloaded(e)}));
  runInProgram({host: hostFor(id), printErr: printErrFor(id), argv: options.slice(),
                module: message.module, bar: message.bar, done: () => flush()});
  ownMs = 0;
}

// The time in the show of the picture on the canvas, in seconds (null before
// the first), for a move in time from it.
function shownTime() {
  return program.then((m) => {
    const seconds = busy ? m._vk_page_shown_seconds() : -1;
    return seconds >= 0 ? seconds : null;
  });
}

onmessage = (e) => {
  const m = e.data;
  if (m.key !== undefined) {
    keys.push(m.key);
    keysCame();
  }
  if (m.paused !== undefined) setPaused(m.paused);
  if (m.display !== undefined) {
    displayShown = m.display;
    if (displayShown && showPosition) {
      showPosition();
      flush();
    }
  }
  if (m.area) {
    area = m.area;
    paintSoon();
  }
  if (m.screen) {
    screen = m.screen;
    gpu = makeGpu(screen, false, m.drawing);
    if (!gpu) screenCtx = screen.getContext('2d');
    postMessage({drawing: gpu ? 'webgl2' : '2d'});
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
    program.then((m) => {
      instance = m;
      check();
    }, (e) => postMessage({failed: unloaded(e)}));
  }
  if (m.start) start(m);
  if (m.shownTime) shownTime().then((seconds) => postMessage({shownTime: {play: playNumber, seconds}}));
  // The running order, as --list-parts prints it (the show run through
  // unseen: asked for on the card, or while the show is paused).
  if (m.parts) runUnseen(['--list-parts'], (code, said) => postMessage({parts: code === 0 ? said : ''}));
  if (m.screenshot && size) screenshot().then((shot) => postMessage({screenshot: shot}));
  if (m.grab) {
    // The canvas as it is, for scripts (the tests take it back to the picture).
    const grab = canvasNow();
    postMessage({grab}, grab ? [grab.data.buffer] : []);
  }
};
