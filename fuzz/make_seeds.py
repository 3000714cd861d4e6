#!/usr/bin/env python3
"""Makes the module targets' seeds (fuzz/corpus/module_*) from the show's own
song: whole modules, small enough that each input loads and plays quickly.
Each seed is one settings byte (bit 0: plain samples, bit 1: ProTracker's
rules) and then the module; module_show's are the files alone, as --module
reads them (only the plain samples make sense there). Run from the tree's top: python3 fuzz/make_seeds.py"""
import os

song = open("data/song.mod", "rb").read()
carried = open("data/ModuleData.bin", "rb").read()


def shortened(module, tagged, most_words, patterns_kept):
    """The module with every sample cut to `most_words` words and only the
    first `patterns_kept` patterns' worth of order list and pattern data."""
    samples = 31 if tagged else 15
    header = 20 + 30 * samples
    song_length_at = header
    orders_at = header + 2
    patterns_at = orders_at + 128 + (4 if tagged else 0)
    channels = {b"6CHN": 6, b"8CHN": 8, b"OCTA": 8, b"CD81": 8}.get(module[1080:1084], 4)
    pattern_bytes = 64 * 4 * channels
    orders = list(module[orders_at:orders_at + 128])
    count = max(orders[:module[song_length_at]]) + 1
    body = patterns_at + count * pattern_bytes
    out = bytearray(module[:patterns_at])
    out[song_length_at] = min(module[song_length_at], patterns_kept)
    for i in range(128):
        out[orders_at + i] = orders[i] % patterns_kept if i < out[song_length_at] else 0
    out += module[patterns_at:patterns_at + patterns_kept * pattern_bytes]
    bodies = bytearray()
    for i in range(samples):
        at = 20 + 30 * i + 22
        words = int.from_bytes(module[at:at + 2], "big")
        start = body
        body += 2 * words
        kept = min(words, most_words)
        out[at:at + 2] = kept.to_bytes(2, "big")
        for field in (at + 4, at + 6):  # loop start and length, cut to the sample
            v = int.from_bytes(module[field:field + 2], "big")
            out[field:field + 2] = min(v, kept).to_bytes(2, "big")
        bodies += module[start:start + 2 * kept]
    return bytes(out + bodies)


seeds = {
    "plain_song": bytes([1]) + shortened(song, True, 16, 3),
    "plain_song_protracker": bytes([3]) + shortened(song, True, 16, 2),
    "carried_head": bytes([0]) + carried[:4000],
    "carried_short": bytes([0]) + shortened(carried, True, 16, 3),
    "untagged": bytes([1]) + shortened(song[:20] + song[20:20 + 30 * 15] + song[950:952]
                                       + song[952:1080] + song[1084:], False, 16, 1)[:6000],
}
os.makedirs("fuzz/corpus/module_show", exist_ok=True)
for name, data in seeds.items():
    if data[0] & 1:
        open(f"fuzz/corpus/module_show/{name}", "wb").write(data[1:])
for target in ("module_load", "module_replay", "module_card"):
    os.makedirs(f"fuzz/corpus/{target}", exist_ok=True)
    for name, data in seeds.items():
        open(f"fuzz/corpus/{target}/{name}", "wb").write(data)
