// The page's sound device: a queue of the card's samples, played in the
// audio thread. It starts once the queue holds what the show keeps ahead, and
// tells the page how many frames it has played, so that the show's virtual
// time follows what is heard.
class VornaliskOutput extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.startFrames = options.processorOptions.startFrames;
    this.chunks = [];  // Int16Array, interleaved stereo
    this.offset = 0;   // frames of chunks[0] already played
    this.queued = 0;
    this.played = 0;
    this.playing = false;
    this.ending = false;
    this.dry = false;
    this.underruns = [];  // the played frame at which the queue ran dry
    this.volume = 1;
    this.blocks = 0;
    this.port.onmessage = (e) => {
      const m = e.data;
      if (m.samples) {
        this.chunks.push(m.samples);
        this.queued += m.samples.length / 2;
      } else if (m.end) {
        this.ending = true;  // what is queued is the last: playing it out is no underrun
        this.playing = true;
      } else if (m.reset) {
        this.chunks = [];
        this.offset = this.queued = this.played = 0;
        this.playing = this.dry = this.ending = false;
        this.underruns = [];
      } else if (m.volume !== undefined) {
        this.volume = m.volume;
      }
    };
  }

  process(inputs, outputs) {
    const left = outputs[0][0], right = outputs[0][1] || outputs[0][0];
    const n = left.length;
    if (!this.playing && this.queued >= this.startFrames) this.playing = true;
    let i = 0;
    if (this.playing) {
      const scale = this.volume / 32768;
      while (i < n && this.chunks.length) {
        const c = this.chunks[0];
        const frames = Math.min(n - i, c.length / 2 - this.offset);
        for (let k = 0, s = this.offset * 2; k < frames; ++k, s += 2) {
          left[i + k] = c[s] * scale;
          right[i + k] = c[s + 1] * scale;
        }
        i += frames;
        this.offset += frames;
        if (this.offset * 2 >= c.length) this.chunks.shift(), this.offset = 0;
      }
      this.played += i;
      this.queued -= i;
      if (i < n && !this.dry && !this.ending) this.underruns.push(this.played);
      this.dry = i < n;
    }
    for (; i < n; ++i) left[i] = right[i] = 0;
    if ((++this.blocks & 1) === 0 || this.dry)
      this.port.postMessage({played: this.played, underruns: this.underruns.length,
                             lastUnderrun: this.underruns[this.underruns.length - 1]});
    return true;
  }
}

registerProcessor('vornalisk-output', VornaliskOutput);
