#!/usr/bin/env python3
"""Writes ProTracker modules with synthetic samples, for trying --module the
way a collection would: drums, a bass, chords and a lead on 4, 6 or 8
channels, with the commands authors use (vibrato, slides, arpeggio, pattern
loop and delay, panning). Nothing downloaded; the same bytes every run.

    python3 bench/module_gen.py DIR        writes DIR/*.mod
"""
import math
import os
import random
import struct
import sys

PERIODS = [856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
           428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
           214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113]


def clip8(v):
    return max(-128, min(127, int(round(v)))) & 0xFF


def sample(fn, n, rnd=None):
    return bytes(clip8(fn(i, n, rnd)) for i in range(n))


def kick(i, n, _):
    t = i / 8363.0
    return 120 * math.exp(-t * 18) * math.sin(2 * math.pi * (50 + 120 * math.exp(-t * 30)) * t)


def snare(i, n, rnd):
    t = i / 8363.0
    return math.exp(-t * 25) * (70 * (rnd.random() * 2 - 1) + 40 * math.sin(2 * math.pi * 190 * t))


def hat(i, n, rnd):
    return math.exp(-i / 300.0) * 60 * (rnd.random() * 2 - 1)


def bass(i, n, _):  # one looped cycle of a soft saw
    ph = i / n
    return 90 * sum(math.sin(2 * math.pi * k * ph) / k for k in range(1, 8)) / 1.7


def pad(i, n, _):  # detuned saws over a long loop
    t = i / 8363.0
    return 35 * sum(math.sin(2 * math.pi * f * t * k) / k
                    for f in (261.63, 262.9) for k in range(1, 6))


def keys(i, n, _):  # struck harmonics, decaying, no loop
    t = i / 16726.0
    return 100 * math.exp(-t * 2.5) * sum(
        math.sin(2 * math.pi * 523.25 * k * t) * math.exp(-t * k) / k for k in range(1, 6))


def lead(i, n, _):  # one looped cycle of a pulse, a little rounded
    ph = i / n
    return 70 * math.tanh(6 * math.sin(2 * math.pi * ph))


def build(tag, channels, songs, bodies, rows_of, restart=0):
    """songs: order list; rows_of(pattern) -> {(row, ch): (sample, note, effect, param)}."""
    out = bytearray(b"vornalisk test".ljust(20, b"\0"))
    slots = 31 if tag else 15
    for i in range(slots):
        if i < len(bodies):
            name, body, vol, ls, ll = bodies[i]
            out += name.encode().ljust(22, b"\0")
            out += struct.pack(">HBBHH", len(body) // 2, 0, vol, ls, ll)
        else:
            out += b"\0" * 22 + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    out += bytes([len(songs), restart]) + bytes(songs + [0] * (128 - len(songs)))
    out += tag
    for p in range(max(songs) + 1):
        cells = rows_of(p)
        for row in range(64):
            for ch in range(channels):
                s, note, eff, par = cells.get((row, ch), (0, None, 0, 0))
                period = PERIODS[min(note, 35)] if note is not None else 0
                out += bytes([(s & 0xF0) | (period >> 8), period & 0xFF,
                              ((s & 15) << 4) | eff, par])
    for b in bodies:
        out += b[1]
    return bytes(out)


def instruments(long_samples=False):
    rnd = random.Random(7)
    pad_len = 60000 if long_samples else 16000
    keys_len = 120000 if long_samples else 24000
    return [
        ("kick", sample(kick, 4000), 64, 0, 1),
        ("snare", sample(snare, 5000, rnd), 56, 0, 1),
        ("hat", sample(hat, 1500, rnd), 40, 0, 1),
        ("bass", sample(bass, 64), 60, 0, 32),
        ("pad", sample(pad, pad_len), 40, 500, (pad_len - 1000) // 2),
        ("keys", sample(keys, keys_len), 52, 0, 1),
        ("lead", sample(lead, 32), 44, 0, 16),
    ]


CHORDS = [(0, 4, 7), (9, 12, 16), (5, 9, 12), (7, 11, 14)]  # C, Am, F, G


def pattern_rows(channels, variant, tempo=None):
    def rows_of(p):
        cells = {}
        if tempo is not None:
            cells[(1, 0)] = (0, None, 0xF, tempo)  # a free cell on the second row
        chord = CHORDS[p % 4]
        root = 12 + chord[0]
        for row in range(64):
            if row % 16 == 0 or row % 16 == 10:
                cells[(row, 0)] = (1, 12, 0, 0)
            if row % 16 == 8:
                cells[(row, 0)] = (2, 12, 0, 0)
            if row % 4 == 2 and channels >= 6:
                cells[(row, 4)] = (3, 30, 0xC, 30 + (row % 8) * 2)
            if row % 4 == 0:
                cells[(row, 1)] = (4, root - 12 + (7 if row % 8 == 4 else 0), 0, 0)
            elif row % 4 == 1:
                cells[(row, 1)] = (0, None, 0xA, 0x02)
        cells[(0, 2)] = (5 if p % 2 == 0 else 6, root, 0x0, (chord[1] - chord[0]) << 4 | (chord[2] - chord[0]))
        cells[(32, 2)] = (0, None, 0xA, 0x01)
        melody = [0, 2, 4, 7, 9, 7, 4, 2]
        for k in range(8):
            row = k * 8
            cells[(row, 3)] = (7, 12 + chord[0] + melody[(k + p) % 8], 0x4 if k % 2 else 0xC, 0x46 if k % 2 else 44)
            cells[(row + 4, 3)] = (0, None, 0xA, 0x03)
        if channels == 8:
            cells[(0, 5)] = (5, root + 12, 0xC, 28)
            cells[(16, 6)] = (6, root + 7, 0, 0)
            cells[(0, 7)] = (0, None, 0x8, 0x20 if p % 2 else 0xD0)
        if variant == "delay" and p % 4 == 3:
            cells[(60, 0)] = (0, None, 0xE, 0xE1)  # the drift the show's replay ignores
        if variant == "loop" and p % 4 == 1:
            cells[(48, 2)] = (0, None, 0xE, 0x60)
            cells[(63, 2)] = (0, None, 0xE, 0x61)
        return cells
    return rows_of


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    mods = {
        "four.mod": build(b"M.K.", 4, list(range(8)) * 2, instruments(), pattern_rows(4, "delay")),
        "six.mod": build(b"6CHN", 6, list(range(8)), instruments(), pattern_rows(6, "loop")),
        "eight.mod": build(b"8CHN", 8, list(range(12)), instruments(), pattern_rows(8, "")),
        "large.mod": build(b"M!K!", 4, list(range(100)), instruments(True), pattern_rows(4, "delay")),
        "old.mod": build(b"", 4, list(range(4)), instruments()[:7], pattern_rows(4, "")),
        # One pattern at 120 BPM, speed 6: an 8-second song, where what comes
        # before and after the song weighs most.
        "short.mod": build(b"M.K.", 4, [0], instruments(), pattern_rows(4, "", tempo=120)),
    }
    for name, data in mods.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
