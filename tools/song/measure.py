#!/usr/bin/python3
"""Measures the song as the program plays it: the whole show, headless, with
the real replay on the emulated card.

  tools/song/measure.py [--program build/vornalisk] [--song data/song.txt]
                        [--module data/song.mod] [--packed data/ModuleData.bin]
                        [--keep DIR] [--fit [--pin SAMPLE=FINETUNE ...]]

After changing data/song.txt: build/tools/song/compose_song data/song.txt
data/song.mod --pack data/ModuleData.bin, rebuild the program, run this.

Runs the program once (--wav, --music-trace, --trace), then prints:
  - per running-order entry: length, RMS and peak level, loudness (LUFS),
    its loudest and quietest 3 s (short-term loudness);
  - the whole show: integrated loudness (BS.1770 K-weighting, gated),
    loudness range (EBU 3342), sample and true peak (4x oversampled),
    clipped samples and the mix's DC;
  - tuning: every note that sounds (from the music trace: the card's
    frequency value of each channel on each module tick, and the samples'
    base pitch from the song's text) against equal temperament at A = 440,
    weighted by how long it sounds; the worst note; the widest octave pair;
    per tuned sample the finetune and rate that centre its notes, and with
    --fit the finetunes and rates of all of them fitted together;
  - repetition: whether a block of 16 rows plays three times in a row
    unchanged, as the replay played the rows;
  - each sample's DC and packing SNR (the song's bodies against what the
    loader decodes from the packed module).
Needs python3 with numpy (Debian: python3-numpy). Exit code 0.
"""
import argparse
import math
import os
import re
import subprocess
import sys
import tempfile

import numpy as np

RATE = 44100
LATE_FROM_S = 15.8  # the depth tunnel's start: the show's second half, for its loudness range
MIN_TICKS = 3  # a note sounds for a row (3 ticks) at least; fewer is a slide passing by
NOTE_NAMES = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"]
DELTA_TABLE = [0, 1, 2, 4, 8, 16, 32, 64, 3, -64, -32, -16, -8, -4, -2, -1]


# ---------------------------------------------------------------- files

def read_wav(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"measure: {path} is not a WAV file")
    at, channels, rate = 12, 2, RATE
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], "little")
        body = data[at + 8:at + 8 + size]
        if tag == b"fmt ":
            channels = int.from_bytes(body[2:4], "little")
            rate = int.from_bytes(body[4:8], "little")
        elif tag == b"data":
            pcm = np.frombuffer(body, dtype="<i2").astype(np.float64) / 32768.0
            return pcm.reshape(-1, channels), rate
        at += 8 + size + (size & 1)
    sys.exit(f"measure: {path} has no data chunk")


def read_tsv(path):
    with open(path) as f:
        head = f.readline().rstrip("\n").split("\t")
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    return head, rows


def parse_song_text(path):
    """Sample number -> synthesis parameters (strings), from the song's text."""
    samples, current = {}, None
    for raw in open(path):
        line = re.sub(r"(^|\s)#.*", "", raw).strip()
        if not line:
            continue
        if raw[0] in " \t" and current is not None:
            tokens = line.split()
        elif line.startswith("sample "):
            m = re.match(r'sample\s+(\d+)\s+"[^"]*"(.*)', line)
            current = int(m.group(1))
            samples[current] = {}
            tokens = m.group(2).split()
        else:
            current = None
            continue
        for t in tokens:
            k, _, v = t.partition("=")
            samples[current][k] = v
    return samples


def module_headers(mod):
    """The 31 sample headers of a plain module and where each body starts."""
    order_len = mod[950]
    patterns = 1 + max(mod[952:1080])
    at = 1084 + patterns * 8 * 256
    out = {}
    for i in range(31):
        h = mod[20 + 30 * i:50 + 30 * i]
        words = h[22] << 8 | h[23]
        out[i + 1] = dict(words=words, finetune=h[24] & 15, volume=h[25],
                          loop_start=2 * (h[26] << 8 | h[27]), loop_length=2 * (h[28] << 8 | h[29]),
                          body=at)
        at += 2 * words
    return out, order_len


# ---------------------------------------------------------------- the card's pitch

PERIODS_0 = [856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
             428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
             214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113]


def card_rate(freq_value):
    """Bytes per second the card steps through at a frequency-control value:
    it adds bits 15..1 (in 1/512 of a byte) once per output sample."""
    return (freq_value >> 1) * 2 / 1024 * RATE


def cycles_per_byte(params):
    """The base pitch of a tuned sample: cycles of its tone per sample byte."""
    return float(params.get("freq", 261.63)) / float(params.get("rate", 8287.14))


def is_tuned(params):
    """A tone with no pitch sweep (drums sweep; noises have no tone)."""
    return params.get("wave", "none") != "none" and "pitch" not in params


def cents_from_a440(hz):
    semis = 12 * math.log2(hz / 440.0) + 57  # 57: A-4 counted from C-0
    nearest = round(semis)
    return nearest, 100 * (semis - nearest)


def note_name(semis):
    return NOTE_NAMES[semis % 12] + str(semis // 12)


# ---------------------------------------------------------------- loudness

def biquad_response(b, a, n_fft):
    w = np.exp(-2j * np.pi * np.arange(n_fft // 2 + 1) / n_fft)
    return (b[0] + b[1] * w + b[2] * w * w) / (a[0] + a[1] * w + a[2] * w * w)


def k_weighting(x, rate):
    """BS.1770's two-stage filter (high shelf, then high pass) for any rate,
    applied in the frequency domain with enough zero padding that the
    filters' tails never wrap."""
    f0, gain, q = 1681.974450955533, 3.999843853973347, 0.7071752369554196
    k = math.tan(math.pi * f0 / rate)
    vh = 10 ** (gain / 20)
    vb = vh ** 0.4996667741545416
    a0 = 1 + k / q + k * k
    shelf_b = [(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0]
    shelf_a = [1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0]
    f0, q = 38.13547087602444, 0.5003270373238773
    k = math.tan(math.pi * f0 / rate)
    a0 = 1 + k / q + k * k
    hp_b = [1, -2, 1]
    hp_a = [1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0]
    n = len(x)
    n_fft = 1 << int(math.ceil(math.log2(n + 4 * rate)))
    h = biquad_response(shelf_b, shelf_a, n_fft) * biquad_response(hp_b, hp_a, n_fft)
    out = np.empty_like(x)
    for c in range(x.shape[1]):
        out[:, c] = np.fft.irfft(np.fft.rfft(x[:, c], n_fft) * h, n_fft)[:n]
    return out


def block_powers(kx, rate, seconds, hop=0.1):
    """Mean square (summed over channels, weights 1) of overlapping blocks."""
    size, step = int(round(seconds * rate)), int(round(hop * rate))
    sq = np.concatenate([[0.0], np.cumsum((kx ** 2).sum(axis=1))])
    starts = np.arange(0, len(kx) - size + 1, step)
    return (sq[starts + size] - sq[starts]) / size


def lufs(power):
    return -0.691 + 10 * np.log10(np.maximum(power, 1e-20))


def integrated(kx, rate):
    p = block_powers(kx, rate, 0.4)
    p = p[lufs(p) > -70]
    if len(p) == 0:
        return -math.inf
    p = p[lufs(p) > lufs(p.mean()) - 10]
    return float(lufs(p.mean()))


def loudness_range(kx, rate):
    p = block_powers(kx, rate, 3.0)
    p = p[lufs(p) > -70]
    if len(p) == 0:
        return 0.0, []
    p = p[lufs(p) > lufs(p.mean()) - 20]
    st = np.sort(lufs(p))
    return float(np.percentile(st, 95) - np.percentile(st, 10)), st


def true_peak(x):
    """4x oversampling by a windowed-sinc interpolator (48 taps, Kaiser)."""
    factor, taps = 4, 48
    t = (np.arange(taps) - (taps - 1) / 2) / factor
    h = np.sinc(t) * np.kaiser(taps, 8.0)
    peak = 0.0
    for c in range(x.shape[1]):
        for phase in range(factor):
            hp = h[phase::factor]
            hp = hp / h[phase::factor].sum() if abs(hp.sum()) > 1e-9 else hp
            y = np.convolve(x[:, c], hp, mode="same")
            peak = max(peak, float(np.abs(y).max()))
    return peak


def band_share(x, rate, low, high):
    """The energy between low and high (Hz) against the whole, in dB, both
    channels together."""
    power = np.zeros(len(x) // 2 + 1)
    for c in range(x.shape[1]):
        power += np.abs(np.fft.rfft(x[:, c])) ** 2
    f = np.fft.rfftfreq(len(x), 1 / rate)
    band = power[(f >= low) & (f < high)].sum()
    return 10 * math.log10(band / power.sum()) if band > 0 else -math.inf


def db(v):
    return 20 * math.log10(v) if v > 0 else -math.inf


# ---------------------------------------------------------------- packing

def decode_packed(packed):
    out = np.empty(2 * len(packed), dtype=np.int8)
    v, i = 0, 0
    for byte in packed:
        for code in (byte & 15, byte >> 4):
            v = min(127, max(-128, v + DELTA_TABLE[code]))
            out[i] = v
            i += 1
    return out


# ---------------------------------------------------------------- report

def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--program", default=os.path.join(root, "build", "vornalisk"))
    ap.add_argument("--song", default=os.path.join(root, "data", "song.txt"))
    ap.add_argument("--module", default=os.path.join(root, "data", "song.mod"))
    ap.add_argument("--packed", default=os.path.join(root, "data", "ModuleData.bin"))
    ap.add_argument("--keep", help="directory for show.wav and the traces (kept)")
    ap.add_argument("--fit", action="store_true",
                    help="also fit the tuned samples' finetunes and rates jointly")
    ap.add_argument("--pin", action="append", default=[], metavar="SAMPLE=FINETUNE",
                    help="with --fit, keep this sample at this finetune")
    args = ap.parse_args()
    fit = args.fit
    pins = {int(a): int(b) for a, b in (p.split("=") for p in args.pin)}

    work = args.keep or tempfile.mkdtemp(prefix="vk_measure_")
    os.makedirs(work, exist_ok=True)
    wav, music, frames = (os.path.join(work, n) for n in ("show.wav", "music.tsv", "frames.tsv"))
    subprocess.run([args.program, "--headless", "--type", "y", "--wav", wav, "--music-trace", music,
                    "--trace", frames], check=True, stdout=subprocess.DEVNULL)
    x, rate = read_wav(wav)
    kx = k_weighting(x, rate)

    # Entries: the first and last picture of each running-order entry.
    head, rows = read_tsv(frames)
    ti, ei = head.index("time_s"), head.index("entry")
    spans = {}
    for r in rows:
        e, t = int(r[ei]), float(r[ti])
        if e > 0:
            a, b = spans.get(e, (t, t))
            spans[e] = (min(a, t), max(b, t))
    ends = sorted(spans.items())
    closing_start = ends[-1][1][1] if ends else 0.0
    print("entry   from      s    RMS dBFS  peak dBFS   LUFS   short-term max   min")
    bounds = []
    for i, (e, (a, _)) in enumerate(ends):
        b = ends[i + 1][1][0] if i + 1 < len(ends) else closing_start
        bounds.append((str(e), a, b))
    bounds.append(("fade", closing_start, len(x) / rate))
    for name, a, b in bounds:
        s, t = int(a * rate), int(b * rate)
        seg, kseg = x[s:t], kx[s:t]
        rms = math.sqrt(float((seg ** 2).mean())) if len(seg) else 0
        st = lufs(block_powers(kseg, rate, 3.0)) if len(seg) > 3 * rate else np.array([-math.inf])
        print(f"{name:>5} {a:7.2f} {b - a:6.2f}   {db(rms):7.1f}   {db(float(np.abs(seg).max())):7.1f}"
              f"   {integrated(kseg, rate):6.1f}   {float(st.max()):12.1f} {float(st.min()):6.1f}")

    lra, _ = loudness_range(kx, rate)
    lra_late, _ = loudness_range(kx[int(LATE_FROM_S * rate):], rate)
    tp = true_peak(x)
    clipped = int((np.abs(x) >= 32767 / 32768).sum())
    print(f"\nwhole show: {len(x) / rate:.2f} s, integrated {integrated(kx, rate):.1f} LUFS, "
          f"loudness range {lra:.1f} LU ({lra_late:.1f} LU from {LATE_FROM_S} s on)")
    print(f"  8-16 kHz band {band_share(x, rate, 8000, 16000):.1f} dB of the whole")
    print(f"  sample peak {db(float(np.abs(x).max())):.2f} dBFS, true peak {db(tp):.2f} dBTP, "
          f"{clipped} clipped samples, DC {x[:, 0].mean() * 128:+.3f} / {x[:, 1].mean() * 128:+.3f}"
          " (of +-128)")

    # Tuning, from the music trace.
    params = parse_song_text(args.song)
    mod = open(args.module, "rb").read()
    headers, _ = module_headers(mod)
    head, rows = read_tsv(music)
    channels = sum(1 for h in head if re.fullmatch(r"p\d", h))
    notes = {}  # (sample, semitone) -> [ticks, weighted cents sum, worst cents, channels]
    table_values = {}
    for s, h in headers.items():
        if s in params and is_tuned(params[s]) and h["words"] > 2:
            table_values[s] = (cycles_per_byte(params[s]), h["finetune"])
    # The card's frequency values of the notes of each finetune, as the program
    # builds them: q = 3579264 / p, (100 q + 2150) / 4300.
    periods_ft = finetune_periods()
    ft_values = {ft: {(100 * (3579264 // p) + 2150) // 4300 for p in periods_ft[ft]} for ft in range(16)}
    col = {h: i for i, h in enumerate(head)}
    note_index = {}
    for ft in range(16):
        for n, p in enumerate(periods_ft[ft]):
            note_index.setdefault((ft, (100 * (3579264 // p) + 2150) // 4300), n)
    uses = {}  # (sample, note index 0..35, semitone heard) -> ticks
    for r in rows:
        for c in range(channels):
            v, s, f = int(r[col[f"v{c}"]]), int(r[col[f"s{c}"]]), int(r[col[f"f{c}_x1024"]])
            if v == 0 or s not in table_values or f == 0:
                continue
            cpb, ft = table_values[s]
            if f not in ft_values[ft]:
                continue  # between notes: a slide or a vibrato's excursion
            hz = cpb * card_rate(f)
            semis, cents = cents_from_a440(hz)
            n = notes.setdefault((s, semis), [0, 0.0, cents, set()])
            n[0] += 1
            n[1] += cents
            n[3].add(c)
            index = note_index.get((ft, f))
            if index is not None:
                key = (s, index, semis)
                uses[key] = uses.get(key, 0) + 1
    notes = {k: n for k, n in notes.items() if n[0] >= MIN_TICKS}
    uses = {k: t for k, t in uses.items() if t >= MIN_TICKS}
    total = sum(n[0] for n in notes.values())
    if total:
        mean = sum(n[1] for n in notes.values()) / total
        mean_abs = sum(abs(n[1]) for n in notes.values()) / total
        worst = max(notes.items(), key=lambda kv: abs(kv[1][1] / kv[1][0]))
        print(f"\ntuning ({total} note-ticks on {len(table_values)} tuned samples): mean "
              f"{mean:+.1f} cents, mean |error| {mean_abs:.1f}, worst "
              f"{note_name(worst[0][1])} on sample {worst[0][0]} {worst[1][1] / worst[1][0]:+.1f}")
        by_pitch = {}
        for (s, semis), n in sorted(notes.items()):
            by_pitch.setdefault(semis, []).append((s, n[1] / n[0], n[0]))
        print("  note  sample:cents(ticks) ...")
        for semis in sorted(by_pitch):
            cells = "  ".join(f"{s:2d}:{c:+5.1f}({t})" for s, c, t in by_pitch[semis])
            print(f"  {note_name(semis):4s} {cells}")
        worst_oct = (0.0, "")
        for (s, semis), n in notes.items():
            for t in [(s2, semis + 12) for (s2, p) in notes if p == semis + 12]:
                m = notes[t]
                d = abs(m[1] / m[0] - n[1] / n[0])
                if d > worst_oct[0]:
                    worst_oct = (d, f"{note_name(semis)} on {s} and {note_name(semis + 12)} on {t[0]}")
        print(f"  widest octave: {worst_oct[0]:.1f} cents ({worst_oct[1]})")
        suggest_tuning(uses, params, headers, periods_ft)
        if fit:
            fit_tuning(uses, params, headers, periods_ft, pins)

    # Repetition: the rows as the replay played them, from the music trace;
    # a block of 16 rows heard three times in a row unchanged is reported.
    played = [(int(r[col["order"]]), int(r[col["pattern"]]), int(r[col["row"]])) for r in rows
              if int(r[col["tickinrow"]]) == 0]
    cells = [mod[1084 + (pat * 64 + row) * 32:1084 + (pat * 64 + row + 1) * 32]
             for _, pat, row in played]
    repeats = [i for i in range(len(cells) - 47)
               if cells[i:i + 16] == cells[i + 16:i + 32] == cells[i + 32:i + 48]]
    if repeats:
        o, pat, row = played[repeats[0]]
        print(f"\nrepetition: a 16-row block plays three times unchanged from song row {repeats[0]}"
              f" (order {o}, pattern {pat}, row {row}); {len(repeats)} such rows")
    else:
        print("\nrepetition: no 16-row block plays three times in a row unchanged")
    distinct = len({(pat) for _, pat, _ in played[:1080]})
    print(f"  {distinct} patterns in the show's 1080 rows")

    # Samples: DC and packing.
    packed = open(args.packed, "rb").read() if os.path.exists(args.packed) else None
    print("\nsample  bytes   DC      packing SNR")
    at = 1084 + (1 + max(packed[952:1080])) * 8 * 256 if packed else 0
    for s, h in headers.items():
        if h["words"] <= 2:
            continue
        n = 2 * h["words"]
        body = np.frombuffer(mod[h["body"]:h["body"] + n], dtype=np.int8).astype(np.float64)
        line = f"{s:6d} {n:6d} {body.mean():+6.2f}"
        if packed:
            decoded = decode_packed(packed[at:at + h["words"]]).astype(np.float64)
            at += h["words"]
            noise = float(((decoded - body) ** 2).sum())
            snr = 10 * math.log10(float((body ** 2).sum()) / noise) if noise else math.inf
            line += f"   {snr:6.1f} dB"
        print(line)
    return 0


def suggest_tuning(uses, params, headers, periods_ft):
    """For each tuned sample, the finetune whose notes (those it plays, weighted
    by ticks) spread least, and the synthesis rate that centres them."""
    print("  best finetune and rate per tuned sample, for the notes it plays:")
    for s in sorted({k[0] for k in uses}):
        cpb = cycles_per_byte(params[s])
        rate = float(params[s].get("rate", 8287.14))
        best = None
        now = headers[s]["finetune"]
        for ft in range(8) if now < 8 else range(8, 16):  # the sign stays (see fit_tuning)
            errs, weights = [], []
            for (s2, n, semis), ticks in uses.items():
                if s2 != s:
                    continue
                f = (100 * (3579264 // periods_ft[ft][n]) + 2150) // 4300
                hz = cpb * card_rate(f)
                errs.append(1200 * math.log2(hz / (440 * 2 ** ((semis - 57) / 12))))
                weights.append(ticks)
            e, w = np.array(errs), np.array(weights, float)
            mean = float((e * w).sum() / w.sum())
            worst = float(np.abs(e - mean).max())
            if best is None or worst < best[1]:
                best = (ft, worst, mean)
        ft, worst, mean = best
        print(f"    sample {s:2d}: finetune {ft:2d} (now {now:2d}), rate {rate * 2 ** (mean / 1200):.2f}"
              f" (now {rate:.2f}): every note within {worst:.1f} cents")


def fit_tuning(uses, params, headers, periods_ft, pins):
    """All tuned samples at once: the finetunes and rates that keep every
    note within 10 cents, notes an octave apart (in any two samples) close,
    and the tick-weighted mean at zero. Coordinate descent over the
    finetunes; for each choice the offsets are a weighted least-squares fit."""
    samples = sorted({k[0] for k in uses})
    idx = {s: i for i, s in enumerate(samples)}
    cpb = {s: cycles_per_byte(params[s]) for s in samples}
    keys = list(uses)
    ticks = np.array([uses[k] for k in keys], float)

    def errors(fts):
        e = []
        for (s, n, semis) in keys:
            f = (100 * (3579264 // periods_ft[fts[idx[s]]][n]) + 2150) // 4300
            e.append(1200 * math.log2(cpb[s] * card_rate(f) / (440 * 2 ** ((semis - 57) / 12))))
        return np.array(e)

    pairs = [(i, j) for i, a in enumerate(keys) for j, b in enumerate(keys) if b[2] == a[2] + 12]

    def solve(fts):
        e = errors(fts)
        rows, rhs, scale = [], [], []
        for k, (s, _, _) in enumerate(keys):  # every note within 10 cents
            r = np.zeros(len(samples))
            r[idx[s]] = 1
            rows.append(r), rhs.append(-e[k]), scale.append(10.0)
        for i, j in pairs:  # octaves within 6
            r = np.zeros(len(samples))
            r[idx[keys[i][0]]] += 1
            r[idx[keys[j][0]]] -= 1
            rows.append(r), rhs.append(e[j] - e[i]), scale.append(6.0)
        r = np.zeros(len(samples))  # the tick-weighted mean within 3
        for k, (s, _, _) in enumerate(keys):
            r[idx[s]] += ticks[k] / ticks.sum()
        rows.append(r), rhs.append(-float((e * ticks).sum() / ticks.sum())), scale.append(3.0)
        a, b, scale = np.array(rows), np.array(rhs), np.array(scale)
        w = 1 / scale ** 2
        o, best_worst = np.zeros(len(samples)), math.inf
        for _ in range(24):  # reweighted towards the worst: an approach to the minimax fit
            trial = np.linalg.lstsq(a * np.sqrt(w)[:, None], b * np.sqrt(w), rcond=None)[0]
            res = np.abs(a @ trial - b) / scale
            if res.max() < best_worst:
                o, best_worst = trial, res.max()
            w = w * (res / res.max() + 0.01) ** 2
            w /= w.max()
        total = e + np.array([o[idx[k[0]]] for k in keys])
        worst_pair = max((abs(total[i] - total[j]) for i, j in pairs), default=0.0)
        mean = float((total * ticks).sum() / ticks.sum())
        score = max(worst_pair / 6, float(np.abs(total).max()) / 10, abs(mean) / 3)
        return score, o, worst_pair, float(np.abs(total).max()), mean

    fts = [pins.get(s, headers[s]["finetune"]) for s in samples]
    best = solve(fts)
    for _ in range(4):
        for i in range(len(samples)):
            # A finetune keeps its sign: with a negative one the replay's
            # arpeggio takes its base a semitone low, so the notes would change.
            same_sign = range(8) if fts[i] < 8 else range(8, 16)
            for ft in ([pins[samples[i]]] if samples[i] in pins else same_sign):
                trial = fts[:i] + [ft] + fts[i + 1:]
                r = solve(trial)
                if r[0] < best[0] - 1e-9:
                    best, fts = r, trial
    score, o, pair, worst, mean = best
    total = errors(fts) + np.array([o[idx[k[0]]] for k in keys])
    ranked = sorted(pairs, key=lambda ij: -abs(total[ij[0]] - total[ij[1]]))[:4]
    for i, j in ranked:
        (s1, _, n1), (s2, _, n2) = keys[i], keys[j]
        print(f"    octave {note_name(n1)} on {s1} ({total[i]:+.1f}) and {note_name(n2)} on {s2}"
              f" ({total[j]:+.1f})")
    print(f"  joint fit: every note within {worst:.1f} cents, octaves within {pair:.1f}, "
          f"mean {mean:+.1f}")
    for i, s in enumerate(samples):
        rate = float(params[s].get("rate", 8287.14))
        print(f"    sample {s:2d}: finetune={fts[i]} rate={rate * 2 ** (-o[i] / 1200):.2f}")


def finetune_periods():
    """The period table with finetune, read from the program's own header."""
    here = os.path.dirname(os.path.abspath(__file__))
    src = open(os.path.join(here, "..", "..", "music", "periods.h")).read()
    rows = re.findall(r"\{([0-9, ]+)\},\s*// finetune", src)
    return [[int(v) for v in r.split(",")] for r in rows]


if __name__ == "__main__":
    sys.exit(main())
