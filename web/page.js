// The page around the program: the start card, the canvas's place, the keys,
// the sound device (an AudioWorklet), and window.vornalisk for scripts. The
// program itself (vornalisk.js, vornalisk.wasm) is the same show as the
// native one; it runs in its own thread (worker.js), which draws into the
// canvas and feeds the worklet directly.
'use strict';
(function () {
  const kRateHz = 44100;
  // The worklet starts playing once it holds this much (50 ms; the show keeps
  // 100 ms ahead of the listener, web/web_host.cpp).
  const kStartFrames = kRateHz * 50 / 1000;
  const kEntries = 7;  // the running order's entries (startup/published.h)
  const $ = (id) => document.getElementById(id);
  const stage = $('stage'), canvas = $('screen');

  // What scripts can read: the running-order entry shown, the console's
  // text, the state of the run, and the trace's lines (header first) when
  // window.vornaliskTrace was set before the page loaded.
  const page = window.vornalisk = {
    state: 'card',  // card, starting, running, ended, error
    entry: 0,       // the running-order entry of the pictures being made (0 before the show)
    trace: [],
    console: '',
    message: '',
    notice: '',     // a line about the run that does not stop it (no sound)
    exitCode: null,
    paused: false,
    drawing: null,        // how the show's thread draws: 'webgl2' (its GPU looks the colours up) or '2d'
                          // (a 2D canvas: without WebGL 2, or with one that draws in software)
    drawn: -1,            // number of the picture on the canvas
    scale: [1, 1],        // the canvas is the picture enlarged this much across and down
    underruns: [],        // seconds of sound played when the worklet's queue ran dry
    firstGraphicsMs: null,  // from the start click to the first mode-13h picture on the canvas
    firstGraphicsSeconds: null,  // and that picture's time in the show
    clickedAt: null,
    // Set window.vornaliskRecordSeconds before the page loads to keep the
    // first seconds of what is sent to the worklet in `audio` (interleaved).
    audio: null,
    audioFrames: 0,
    options: argvFromQuery(location.search),
    // What each picture cost, in ms: showMs[i] is the show's work for the
    // i-th picture, costEntry[i] its running-order entry; hostMs[i] the
    // host's for the one before.
    showMs: [],
    hostMs: [],
    costEntry: [],
    // The canvas as it is now: {number, width, height, scale, data (RGBA)}, or null.
    grab: () => new Promise((resolve) => {
      grabs.push(resolve);
      worker.postMessage({grab: true});
    }),
  };
  const grabs = [];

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

  function fail(text) {
    page.state = 'error';
    showMessage(text);
  }

  function missingFeature() {
    if (location.protocol === 'file:')
      return 'This page runs its program from files it fetches, which a browser allows only ' +
             'over http. Serve this folder, e.g. with `python3 -m http.server` in it, and open ' +
             'http://localhost:8000/.';
    if (typeof WebAssembly !== 'object')
      return 'This browser cannot run WebAssembly, which the show needs. Any current ' +
             'Firefox, Chrome, Edge or Safari can.';
    // The smallest module with a 128-bit SIMD instruction (i32x4.splat).
    const simd = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0,
                                 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11]);
    if (!WebAssembly.validate(simd))
      return 'This browser\'s WebAssembly has no SIMD, which the show is built with. Any ' +
             'Firefox, Chrome or Edge since 2021, or Safari since 2023, has it.';
    if (!window.Worker || !canvas.transferControlToOffscreen)
      return 'This browser cannot draw from a worker (OffscreenCanvas), which the show needs. ' +
             'Any Firefox since 2022, Chrome or Edge since 2018, or Safari since 2023, can.';
    return null;
  }

  // ---- sound: the context and its worklet, fed by the show's thread

  let audioContext = null;

  // The context and its worklet are made with the page (a browser keeps
  // them silent until a click); the click only resumes them. Whatever fails
  // here, or never settles, the show runs silent (worker.js gives the
  // worklet two seconds to play).
  function makeSound() {
    if (!window.isSecureContext)
      return 'browsers offer AudioWorklet only over https or from localhost';
    if (!window.AudioContext || !window.AudioWorkletNode) return 'this browser has no AudioWorklet';
    try {
      audioContext = new AudioContext({sampleRate: kRateHz, latencyHint: 'interactive'});
    } catch (e) {
      return e.message;
    }
    audioContext.audioWorklet.addModule('worklet.js').then(() => {
      const output = new AudioWorkletNode(audioContext, 'vornalisk-output', {
        numberOfInputs: 0, outputChannelCount: [2],
        processorOptions: {startFrames: kStartFrames}});
      output.port.onmessage = (e) => {
        if (e.data.underrun !== undefined) page.underruns.push(e.data.underrun / kRateHz);
      };
      output.connect(audioContext.destination);
      const channel = new MessageChannel();
      output.port.postMessage({show: channel.port1}, [channel.port1]);
      worker.postMessage({soundPort: channel.port2}, [channel.port2]);
      sound.output = output;
      setVolume();
    }, (e) => {
      worker.postMessage({noSound: 'its worklet failed: ' + (e.message || e)});
    });
    return null;
  }
  const sound = {output: null};

  let muted = false;
  function setVolume() {
    if (sound.output) sound.output.port.postMessage({volume: muted ? 0 : volume / 100});
  }

  function changeVolume(step) {
    volume = Math.min(200, Math.max(0, volume + step));
    muted = false;
    setVolume();
    say(`volume ${volume} %`);
  }

  // A short line over the page's corner, as the window's title says it.
  let sayTimer = 0;
  function say(text) {
    page.said = text;
    $('said').textContent = text;
    $('said').hidden = false;
    clearTimeout(sayTimer);
    sayTimer = setTimeout(() => { $('said').hidden = true; }, 1500);
  }

  function setPaused(paused) {
    if (page.state !== 'running' || paused === page.paused) return;
    page.paused = paused;
    $('paused').hidden = !paused;
    $('pause-button').textContent = paused ? 'Go on' : 'Pause';
    tellPaused();
  }

  function tellPaused() {
    const stopped = page.paused || document.hidden;
    worker.postMessage({paused: stopped});
    if (audioContext)
      (stopped ? audioContext.suspend() : audioContext.resume()).catch(() => {});
  }

  // ---- picture: the canvas's place on the page; worker.js draws into it

  let shape = [4, 3];

  function layout() {
    const w = stage.clientWidth, h = stage.clientHeight;
    let aw = w, ah = Math.floor(w * shape[1] / shape[0]);
    if (ah > h) ah = h, aw = Math.floor(h * shape[0] / shape[1]);
    Object.assign(canvas.style, {left: ((w - aw) >> 1) + 'px', top: ((h - ah) >> 1) + 'px',
                                 width: aw + 'px', height: ah + 'px'});
    const dpr = window.devicePixelRatio || 1;
    worker.postMessage({area: [Math.round(aw * dpr), Math.round(ah * dpr)]});
    // The pause mark goes beside the picture, above it or to its left, where
    // there is room; over its corner only where there is none.
    const mark = $('paused').style, above = (h - ah) >> 1, beside = (w - aw) >> 1;
    if (above >= 32) Object.assign(mark, {top: ((above - 22) >> 1) + 'px', left: beside + 12 + 'px'});
    else if (beside >= 200) Object.assign(mark, {top: above + 12 + 'px', left: '12px'});
    else Object.assign(mark, {top: '', left: ''});
  }

  // ---- the dialogue's answers as buttons, for screens without a keyboard

  const kAnswers = [
    {asks: '(Yes/No/Change) ', keys: [['Yes', 'y'], ['No', 'n'], ['Change', 'c']]},
    {asks: 'for mute: ', keys: [['0 (mute)', '0'], ...[1, 2, 3, 4, 5, 6].map(
                                    (d) => [`${d} (2${d}0h)`, String(d)])]},
  ];
  let asking = null;

  // Shows the buttons for the question the console ends with, if any.
  function offerAnswers() {
    const question = page.state === 'running' || page.state === 'starting'
                     ? kAnswers.find((a) => page.console.endsWith(a.asks)) : null;
    if (question === asking) return;
    asking = question;
    const answers = $('answers');
    answers.replaceChildren(...(question?.keys ?? []).map(([label, key]) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = label;
      button.addEventListener('click', () => {
        sendKey(true, 0, key.charCodeAt(0));
        sendKey(false, 0, key.charCodeAt(0));
      });
      return button;
    }));
    answers.hidden = !question;
  }

  // ---- keys

  const held = new Set();
  const kSpecialScan = {Escape: 0x01, Enter: 0x1C, Backspace: 0x0E, Tab: 0x0F};
  const kSpecialChar = {Escape: 27, Enter: 13, Backspace: 8, Tab: 9};

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  }

  // The window's keys for the page's own commands (the rest go to the show).
  function commandFor(e) {
    if (e.ctrlKey || e.metaKey || e.altKey) return null;
    return {p: 'pause', P: 'pause', Pause: 'pause', PageDown: 'next', PageUp: 'previous', Home: 'again',
            ArrowLeft: 'back', ArrowRight: 'on', o: 'display', O: 'display', m: 'mute', M: 'mute',
            '+': 'louder', '=': 'louder', '-': 'quieter', F12: 'screenshot', F1: 'help', h: 'help',
            H: 'help'}[e.key] ?? null;
  }

  const commands = {
    pause: () => setPaused(!page.paused),
    next: () => jump(1),
    previous: () => jump(-1),
    again: () => jump(0),
    back: () => seek(-kSeekSeconds),
    on: () => seek(kSeekSeconds),
    help: () => { $('help').hidden = !$('help').hidden; },
    display: () => {
      $('display').hidden = !$('display').hidden;
      worker.postMessage({display: !$('display').hidden});  // its lines come only while shown
      showDisplay();
    },
    mute: () => { muted = !muted; setVolume(); say(muted ? 'muted' : 'sound on'); },
    louder: () => changeVolume(10),
    quieter: () => changeVolume(-10),
    screenshot: () => worker.postMessage({screenshot: true}),
    module: () => $('module-file').click(),
    parts: () => $('parts').hidden ? showParts() : ($('parts').hidden = true),
    fullscreen: toggleFullscreen,
  };

  function onKey(e, down) {
    if (e.key === 'F11') {
      if (down && !e.repeat) toggleFullscreen();
      e.preventDefault();
      return;
    }
    if (page.state === 'card') {
      if (down && !e.repeat && !['Shift', 'Control', 'Alt', 'Meta', 'F1'].includes(e.key)) start();
      if (e.key === 'F1') e.preventDefault();
      return;
    }
    if (page.state !== 'running' && page.state !== 'starting') return;
    const command = commandFor(e);
    if (command) {
      const repeats = ['louder', 'quieter', 'back', 'on'].includes(command);
      if (down && (!e.repeat || repeats)) commands[command]();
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
    sendKey(down, scan, character);
  }

  function sendKey(down, scan, character) {
    if (down && character && page.entry === 0) typed += String.fromCharCode(character);
    worker.postMessage({key: (down ? 1 << 16 : 0) | (scan << 8) | character});
  }

  // ---- the show's thread

  let worker = null;

  // One message a turn of the show: lists of what happened, by kind.
  function fromShow(m) {
    if (m.checked) return checked(m.checked);
    if (m.failed) return fail(m.failed);
    if (m.parts !== undefined) return tookParts(m.parts);
    if (m.grab !== undefined) return grabs.shift()(m.grab);
    if (m.drawing) return void (page.drawing = m.drawing);
    if (m.screenshot) return download(m.screenshot);
    if (m.shownTime) return movedFrom(m.shownTime);
    if (m.play !== plays) return;  // news of a play the page has left
    for (const line of m.trace ?? []) page.trace.push(line);
    if (m.position) position = m.position[m.position.length - 1];
    if (m.entry) {
      firstMs ??= m.entry[0][1];
      page.entry = m.entry[m.entry.length - 1][0];
      followAddress();
    }
    if (m.position) showDisplay();
    if (m.console) page.console += m.console.join('');
    const cost = m.cost ?? [];  // the show's, the host's and the entry, picture after picture
    for (let i = 0; i < cost.length; i += 3) {
      page.showMs.push(cost[i]);
      page.hostMs.push(cost[i + 1]);
      page.costEntry.push(cost[i + 2]);
    }
    for (const samples of m.audio ?? []) {
      page.audio.set(samples, page.audioFrames * 2);
      page.audioFrames += samples.length / 2;
    }
    if (m.scale) page.scale = m.scale[m.scale.length - 1];
    if (m.drawn) {
      const [number, width, seconds] = m.drawn[m.drawn.length - 1];
      page.drawn = number;
      if (page.firstGraphicsMs === null && width === 320 && page.clickedAt !== null) {
        page.firstGraphicsMs = performance.now() - page.clickedAt;
        page.firstGraphicsSeconds = seconds;
      }
    }
    if (m.notice) showNotice(m.notice[m.notice.length - 1]);
    if (m.state && page.state === 'starting') {
      page.state = 'running';
      $('pause-button').hidden = false;
    }
    if (m.message) showMessage(m.message[m.message.length - 1]);
    if (m.ended) ended(m.ended[0]);
    if (m.console || m.ended || m.message) offerAnswers();
  }

  // The on-screen display (O): the part, the show's time, a bar for the running order.
  // The on-screen display (O), the window's lines: the part and the song's
  // position, the show's time, over a bar for the running order.
  let position = ['', '', 0];  // the lines and the bar (0 to 1) at the picture drawn last
  function showDisplay() {
    if ($('display').hidden) return;
    const [partLine, timeLine, bar] = position;
    $('display-text').textContent = partLine + '\n' + timeLine;
    $('display-bar').style.width = (100 * bar) + '%';
  }

  function download({png, number}) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(png);
    link.download = `vornalisk-${String(number).padStart(6, '0')}.png`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    say('screenshot ' + link.download);
  }

  // The line stays a while; page.notice keeps it.
  let noticeTimer = 0;
  function showNotice(text) {
    page.notice = text;
    $('notice').textContent = text;
    $('notice').hidden = false;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(() => { $('notice').hidden = true; }, 10000);
  }

  function ended(code) {
    page.exitCode = code;
    if (page.state === 'error' || page.message) {
      page.state = 'error';
      return;
    }
    page.state = 'ended';
    $('pause-button').hidden = true;
    $('ended').hidden = false;
  }

  // The program's check of the address's options, made before the click: a
  // program that ends there (a bad option, ?help) says so on the card.
  function checked({code, message}) {
    page.exitCode = code;
    page.state = code === 0 ? 'ended' : 'error';
    showMessage(message ?? '');
  }

  function start() {
    if (page.state !== 'card' && page.state !== 'ended') return;
    run();
  }

  // What the visitor typed in the dialogue: a run started again elsewhere
  // answers it the same way.
  let typed = '';

  // Runs the show again from the running order's entry `by` parts on (or
  // back), as the window does; the address follows.
  function jump(by) {
    const entry = page.entry;
    if (entry < 1) return;
    const to = Math.max(1, entry + by);
    if (to > kEntries) return say('the last part');
    jumpTo(to);
  }

  function jumpTo(to) {
    startFrom('--start-entry', String(to));
    run();
  }

  // Moves `by` seconds in the show from the picture shown, as the window's
  // arrow keys do: a move back runs the program again from power-on to
  // there, unseen; so does one on. The address says the time. The show's
  // thread says the time of the picture on the canvas (movedFrom).
  const kSeekSeconds = 5;
  let seekBy = 0;
  function seek(by) {
    if (page.entry < 1) return;
    if (!seekBy) worker.postMessage({shownTime: true});
    seekBy += by;  // keys pressed before the answer add up
  }

  function movedFrom({play, seconds}) {
    const by = seekBy;
    seekBy = 0;
    if (play !== plays || seconds === null || page.state !== 'running') return;
    startFrom('--start-time', Math.max(0, seconds + by).toFixed(3));
    run();
  }

  // A click on the display's bar: the show from the point under it (by
  // rows, as the window's bar); the address says the time of the first
  // picture shown there.
  function seekBar(e) {
    if (page.entry < 1) return;
    const box = e.currentTarget.getBoundingClientRect();
    const fraction = Math.min(1, Math.max(0, (e.clientX - box.left) / box.width));
    startFrom('', '');
    run({bar: fraction});
  }

  // The next run's start (`name`: --start-entry or --start-time, or none),
  // with the dialogue answered as the visitor answered it.
  function startFrom(name, value) {
    let options = withOption(withOption(page.options, '--start-entry', ''), '--start-time', '');
    if (name) options = withOption(options, name, value);
    page.options = withOption(options, '--type', optionValue('--type') ?? typed);
  }

  // `argv` with `name` set to `value` (or left out when `value` is empty).
  function withOption(argv, name, value) {
    const out = [];
    for (let i = 0; i < argv.length; ++i) {
      if (argv[i] === name) ++i;
      else out.push(argv[i]);
    }
    return value ? [...out, name, value] : out;
  }

  // The address opens where the show is: ?start-entry= follows the part
  // shown; after a move in time, ?start-time= says where the show went, until
  // the next part begins.
  let addressEntry = -1;
  let startedAt = null;  // this run's start in time, once its first picture says it
  let firstMs = null;    // the time of this run's first picture, in whole ms
  function followAddress() {
    const entry = page.entry;
    if (entry < 1 || entry === addressEntry) return;
    const first = addressEntry === -1;
    addressEntry = entry;
    const query = new URLSearchParams(location.search);
    if (first && startedAt === 'bar') {
      // The time of the run's first picture opens at that picture (the
      // dialogue is answered at once in a run after a move: no wait to leave out).
      startedAt = (firstMs / 1000).toFixed(3);
      page.options = withOption(page.options, '--start-time', startedAt);
    }
    if (first && startedAt !== null && startedAt !== 'bar') {
      query.set('start-time', startedAt);
      query.delete('start-entry');
    } else {
      query.set('start-entry', entry);
      query.delete('start-time');
    }
    if (!query.has('type') && typed) query.set('type', typed);
    history.replaceState(null, '', '?' + query.toString().replaceAll('%3A', ':').replaceAll('%40', '@'));
  }

  // The part list: the running order as --list-parts prints it, each entry
  // a button that starts the show there (from the card, or on from where it is).
  let parts = null;  // the list's rows, [entry, name, seconds, begins], once known
  function showParts() {
    if (!parts) {
      if (page.state === 'running') setPaused(true);  // the list is made on the show's thread
      $('parts').replaceChildren(document.createTextNode('the running order is being measured…'));
      $('parts').hidden = false;
      worker.postMessage({parts: true});
      return;
    }
    $('parts').replaceChildren(...parts.map(([entry, name, seconds, begins]) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = `${entry} ${name} (${seconds} s, at ${begins} s)`;
      button.addEventListener('click', (e) => {
        e.stopPropagation();
        $('parts').hidden = true;
        if (page.state === 'card') {
          page.options = withOption(withOption(page.options, '--start-time', ''), '--start-entry',
                                    String(entry));
          start();
        } else {
          jumpTo(entry);
        }
      });
      return button;
    }));
    $('parts').hidden = false;
  }

  function tookParts(table) {
    parts = table.split('\n').map((line) => line.trim().split(/\s+/))
        .filter((cells) => /^\d+$/.test(cells[0]))
        .map(([entry, name, , seconds, begins]) => [Number(entry), name, seconds, begins]);
    showParts();
  }

  // The visitor's module: a file picked or dropped, played as --module plays
  // one (at once during the show, from the click on the card).
  let module = null;  // {name, bytes}
  async function takeModule(file) {
    if (!file) return;
    // The program's file system has no folders for it: the name alone, as the visitor's file has it.
    const name = file.name.replace(/[\/\\]/g, '_') || 'module.mod';
    module = {name, bytes: await file.arrayBuffer()};
    page.options = withOption(page.options, '--module', name);
    if (page.state === 'card') {
      $('module-name').textContent = `${name} plays instead of the show's song.`;
      return;
    }
    if (page.state === 'running' || page.state === 'starting' || page.state === 'ended' ||
        page.state === 'error') {
      startFrom('', '');
      $('message').hidden = true;
      page.message = '';
      run();
    }
  }

  // `bar`: the fraction of the display's bar the run begins at.
  let plays = 0;  // the plays started (the worker's news says which it is about)
  function run({bar} = {}) {
    page.clickedAt = performance.now();
    ++plays;
    addressEntry = -1;
    firstMs = null;
    position = ['', '', 0];
    startedAt = bar !== undefined ? 'bar' : optionValue('--start-time') ?? null;
    page.state = 'starting';
    $('start').hidden = true;
    $('ended').hidden = true;
    const recordSeconds = window.vornaliskRecordSeconds || 0;
    Object.assign(page, {entry: 0, trace: [], console: '', exitCode: null, drawn: -1, showMs: [],
                         hostMs: [], costEntry: [], firstGraphicsMs: null,
                         firstGraphicsSeconds: null, audioFrames: 0, paused: false,
                         underruns: [],
                         audio: recordSeconds ? new Int16Array(recordSeconds * kRateHz * 2) : null});
    held.clear();
    // Within the click, as browsers ask; a resume that fails or never
    // settles leaves the show silent after worker.js's deadline.
    audioContext?.resume().catch((e) => worker.postMessage({noSound: e.message}));
    worker.postMessage({paused: false});
    // Each run gets its own copy of the module (its bytes go to the worker).
    const given = module && {name: module.name, bytes: module.bytes.slice(0)};
    worker.postMessage({start: true, play: plays, recordSeconds, trace: window.vornaliskTrace === true,
                        argv: page.options, module: given, bar},
                       given ? [given.bytes] : []);
  }

  // The two options that are the page's to follow (the program checks them
  // like every other, and refuses the show when one is wrong).
  const optionValue = (name) => {
    const at = page.options.indexOf(name);
    return at >= 0 ? page.options[at + 1] : undefined;
  };
  if (optionValue('--aspect') === 'square') shape = [8, 5];
  let volume = Number(optionValue('--volume') ?? 100);
  if (!Number.isFinite(volume)) volume = 100;

  // The page's keys and controls, as the card and the help (F1, H) list them.
  const kKeys = [
    ['Esc', 'the show\'s own key: it moves the show on'],
    ['Page Down, Up', 'the next, previous part'],
    ['Home', 'this part from its start'],
    ['Left, Right', '5 s back, 5 s on'],
    ['click the bar', 'there (O shows it)'],
    ['P or Pause', 'pause, and go on'],
    ['+ and \u2212, M', 'louder, softer; mute'],
    ['O', 'the part, the time and a bar for the show'],
    ['F12', 'the picture as a PNG'],
    ['F11, double click', 'full screen'],
    ['F1 or H', 'this help'],
    ['drop a module', 'play it instead of the show\'s song'],
  ];
  for (const list of [$('card-keys'), $('help-keys')]) {
    list.replaceChildren(...kKeys.flatMap(([keys, does]) => {
      const key = document.createElement('dt'), what = document.createElement('dd');
      key.textContent = keys;
      what.textContent = does;
      return [key, what];
    }));
  }

  const missing = missingFeature();
  if (missing) return fail(missing);
  worker = new Worker('worker.js');
  worker.onmessage = (e) => fromShow(e.data);
  worker.onerror = (e) => fail('The program could not be loaded: ' + (e.message || 'worker.js failed'));
  const offscreen = canvas.transferControlToOffscreen();
  // A script may ask for a way of drawing (window.vornaliskDrawing: 'webgl2'
  // or '2d'); the show's thread takes WebGL 2 where a GPU draws it exactly.
  worker.postMessage({screen: offscreen, drawing: window.vornaliskDrawing}, [offscreen]);
  worker.postMessage({options: page.options});
  const noSound = makeSound();
  if (noSound) worker.postMessage({noSound});

  window.addEventListener('keydown', (e) => onKey(e, true));
  window.addEventListener('keyup', (e) => onKey(e, false));
  window.addEventListener('resize', layout);
  $('start').addEventListener('click', start);
  $('again').addEventListener('click', start);
  $('module-pick').addEventListener('click', (e) => e.stopPropagation());  // not the card's start
  $('parts-pick').addEventListener('click', (e) => {
    e.preventDefault();
    e.stopPropagation();
    showParts();
  });
  $('module-file').addEventListener('change', (e) => {
    takeModule(e.target.files[0]);
    e.target.value = '';
  });
  stage.addEventListener('dragover', (e) => e.preventDefault());
  stage.addEventListener('drop', (e) => {
    e.preventDefault();
    takeModule(e.dataTransfer.files[0]);
  });
  for (const button of document.querySelectorAll('#controls button[data-command]'))
    button.addEventListener('click', () => commands[button.dataset.command]());
  canvas.addEventListener('dblclick', toggleFullscreen);
  $('display-track').addEventListener('click', seekBar);
  $('help').addEventListener('click', () => { $('help').hidden = true; });
  let restTimer = 0, touchTimer = 0;
  stage.addEventListener('mousemove', () => {
    stage.classList.remove('resting');
    clearTimeout(restTimer);
    restTimer = setTimeout(() => stage.classList.add('resting'), 2000);
  });
  // A touch shows the controls for a while.
  stage.addEventListener('touchstart', () => {
    stage.classList.add('touched');
    clearTimeout(touchTimer);
    touchTimer = setTimeout(() => stage.classList.remove('touched'), 4000);
  }, {passive: true});
  document.addEventListener('visibilitychange', () => {
    if (page.state === 'running' || page.state === 'starting') tellPaused();
  });
  layout();
})();
