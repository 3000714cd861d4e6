#!/usr/bin/env python3
"""Writes a small placeholder song, a packed 8CHN module, to data/ModuleData.bin.

It stands in for the real song until that is composed: four patterns, a
looping tone and a decaying drum, speed 3 from the first row. Deterministic:
the same bytes every run.

Usage: make_placeholder_song.py OUT.bin
"""
import math
import sys

DELTAS = [0, 1, 2, 4, 8, 16, 32, 64, 3, -64, -32, -16, -8, -4, -2, -1]
PERIODS = [856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
           428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
           214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113]


def pack(body):
    """Delta-packs signed 8-bit sample values, choosing the nearest code each step."""
    out, v = bytearray(), 0
    codes = []
    for s in body:
        best = min(range(16), key=lambda c: (abs(max(-128, min(127, v + DELTAS[c])) - s), c))
        v = max(-128, min(127, v + DELTAS[best]))
        codes.append(best)
    for i in range(0, len(codes), 2):
        out.append(codes[i] | codes[i + 1] << 4)
    return bytes(out)


def tone():
    # 2048 bytes, 64 cycles of a soft square-ish wave; loops whole.
    return [int(round(70 * math.tanh(2.5 * math.sin(2 * math.pi * i / 32)))) for i in range(2048)]


def drum():
    # 1536 bytes of decaying noise from a fixed linear congruential generator.
    seed, body = 12345, []
    for i in range(1536):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        noise = ((seed >> 16) & 0xFF) - 128
        body.append(int(noise * math.exp(-i / 300.0)))
    return body


def header(name, words, volume, loop_start, loop_length):
    return (name.encode().ljust(22, b"\0") + words.to_bytes(2, "big") + bytes([0, volume]) +
            loop_start.to_bytes(2, "big") + loop_length.to_bytes(2, "big"))


def cell(sample=0, note=None, effect=0, param=0):
    period = PERIODS[note] if note is not None else 0
    return bytes([(sample & 0xF0) | (period >> 8), period & 0xFF,
                  (sample & 0x0F) << 4 | effect, param])


def pattern(index):
    bass_line = [12, 12, 19, 17, 15, 15, 10, 14]
    rows = []
    for r in range(64):
        cells = [cell() for _ in range(8)]
        if r % 8 == 0:
            cells[0] = cell(1, bass_line[(r // 8 + index) % 8])
        if r % 16 == 8 or (index % 2 == 1 and r % 16 == 14):
            cells[1] = cell(2, 24)
        if r % 4 == 2:
            cells[2] = cell(1, bass_line[(r // 4) % 8] + 12, 0x0, 0x37)
        if r == 0:
            cells[7] = cell(0, None, 0xF, 3)
        rows.append(b"".join(cells))
    return b"".join(rows)


def main():
    samples = [(header("tone", 1024, 48, 0, 1024), pack(tone())),
               (header("drum", 768, 64, 0, 1), pack(drum()))]
    head = bytearray(b"placeholder song".ljust(20, b"\0"))
    for h, _ in samples:
        head += h
    for _ in range(31 - len(samples)):
        head += header("", 0, 0, 0, 1)
    order = [0, 1, 2, 3]
    head += bytes([len(order), 127]) + bytes(order + [0] * (128 - len(order))) + b"8CHN"
    body = b"".join(pattern(p) for p in range(4)) + b"".join(p for _, p in samples)
    with open(sys.argv[1], "wb") as f:
        f.write(bytes(head) + body)


if __name__ == "__main__":
    main()
