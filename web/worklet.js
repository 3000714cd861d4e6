// The page's sound device: a queue of the card's samples, played in the
// audio thread. The show's thread (worker.js) feeds it through a port of its
// own, so the page's main thread never stands between them. It starts once
// the queue holds what the show keeps ahead, and tells the show how many
// frames it has played, so that the show's virtual time follows what is heard.
class VornaliskOutput extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.startFrames = options.processorOptions.startFrames;
    this.show = null;  // the show's port
    this.play = 0;     // the play the queue belongs to (reports carry it)
    this.chunks = [];  // {samples: Int16Array, interleaved stereo, frames}, lent by the show
    this.spares = [];  // played ones, to go back with the next report
    this.offset = 0;   // frames of chunks[0] already played
    this.queued = 0;
    this.played = 0;
    this.playing = false;
    this.ending = false;
    this.dry = false;
    this.underruns = 0;
    this.volume = 1;
    this.blocks = 0;
    // The page's port: the show's port, the volume.
    this.port.onmessage = (e) => {
      if (e.data.show) {
        this.show = e.data.show;
        this.show.onmessage = (m) => this.fromShow(m.data);
      }
      if (e.data.volume !== undefined) this.volume = e.data.volume;
    };
  }

  fromShow(m) {
    if (m.samples) {
      this.chunks.push({samples: m.samples, frames: m.length / 2});
      this.queued += m.length / 2;
    } else if (m.end) {
      this.ending = true;  // what is queued is the last: playing it out is no underrun
      this.playing = true;
    } else if (m.reset !== undefined) {
      this.play = m.reset;
      while (this.chunks.length) this.giveBack(this.chunks.shift());
      this.offset = this.queued = this.played = this.underruns = 0;
      this.playing = this.dry = this.ending = false;
    }
  }

  // A played buffer goes back to the show, which fills it again.
  giveBack(chunk) {
    this.spares.push(chunk.samples);
  }

  process(inputs, outputs) {
    const left = outputs[0][0], right = outputs[0][1] || outputs[0][0];
    const n = left.length;
    if (!this.playing && this.queued >= this.startFrames) this.playing = true;
    let i = 0;
    if (this.playing) {
      const scale = this.volume / 32768;
      while (i < n && this.chunks.length) {
        const c = this.chunks[0], samples = c.samples;
        const frames = Math.min(n - i, c.frames - this.offset);
        for (let k = 0, s = this.offset * 2; k < frames; ++k, s += 2) {
          left[i + k] = samples[s] * scale;
          right[i + k] = samples[s + 1] * scale;
        }
        i += frames;
        this.offset += frames;
        if (this.offset >= c.frames) this.giveBack(this.chunks.shift()), this.offset = 0;
      }
      this.played += i;
      this.queued -= i;
      if (i < n && !this.dry && !this.ending) {
        ++this.underruns;
        this.port.postMessage({underrun: this.played});
      }
      this.dry = i < n;
    }
    for (; i < n; ++i) left[i] = right[i] = 0;
    // A report every fourth block (11.6 ms; the show reads the time between
    // them from its clock): a message costs both threads.
    if (this.show && ((++this.blocks & 3) === 0 || this.dry)) {
      const spares = this.spares;
      this.spares = [];
      this.show.postMessage({play: this.play, played: this.played, spares},
                            spares.map((b) => b.buffer));
    }
    return true;
  }
}

registerProcessor('vornalisk-output', VornaliskOutput);
