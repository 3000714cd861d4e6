#!/usr/bin/env python3
"""Looks at the headless host's frames: the luma of each running-order entry,
and contact sheets (one PNG per entry, a grid of evenly spaced pictures).

  frames.py luma TRACE DIR [ENTRY...]
      per entry: pictures, luma mean, 99th and 99.9th percentile, max
  frames.py contact TRACE DIR OUT [--columns N] [--count N]
      writes OUT/entry-E.png for every entry with pictures

TRACE is the host's --trace file, DIR its --frames directory. Luma is
0.299 R + 0.587 G + 0.114 B of the PNG's 8-bit colours, rounded. Only the
standard library: the PNGs are read and written here (8-bit, not interlaced;
grey, RGB, indexed, with or without alpha).
"""
import argparse
import os
import struct
import sys
import zlib
from collections import Counter

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}  # by colour type


class Picture:
    """An 8-bit RGB picture: width, height and width * height * 3 bytes."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb


def _unfilter(raw, height, stride, bpp):
    out = bytearray(height * stride)
    prior = bytearray(stride)
    pos = 0
    for y in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif kind == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, prior))
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prior[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                if i >= bpp:
                    a, c = line[i - bpp], prior[i - bpp]
                else:
                    a = c = 0
                b = prior[i]
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                if pa <= pb and pa <= pc:
                    pred = a
                elif pb <= pc:
                    pred = b
                else:
                    pred = c
                line[i] = (line[i] + pred) & 255
        elif kind != 0:
            raise ValueError("bad PNG filter %d" % kind)
        out[y * stride:(y + 1) * stride] = line
        prior = line
    return out


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != PNG_SIGNATURE:
        raise ValueError(path + " is not a PNG")
    pos, idat, palette, header = 8, [], None, None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or interlace != 0 or colour not in CHANNELS:
        raise ValueError(path + ": only 8-bit, non-interlaced PNGs are read")
    bpp = CHANNELS[colour]
    px = _unfilter(zlib.decompress(b"".join(idat)), height, width * bpp, bpp)
    if colour == 2:
        rgb = px
    elif colour == 3:
        rgb = bytearray(width * height * 3)
        for c in range(3):
            table = bytes(palette[i * 3 + c] if i * 3 + c < len(palette) else 0
                          for i in range(256))
            rgb[c::3] = px.translate(table)
    else:
        rgb = bytearray(width * height * 3)
        grey = px[0::bpp] if colour in (0, 4) else None
        for c in range(3):
            rgb[c::3] = grey if grey is not None else px[c::bpp]
    return Picture(width, height, rgb)


def write_png(path, picture):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    stride = picture.width * 3
    rows = b"".join(b"\x00" + bytes(picture.rgb[y * stride:(y + 1) * stride])
                    for y in range(picture.height))
    ihdr = struct.pack(">IIBBBBB", picture.width, picture.height, 8, 2, 0, 0, 0)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(PNG_SIGNATURE + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(rows, 6)) +
                chunk(b"IEND", b""))
    os.replace(tmp, path)


def luma_histogram(picture, histogram):
    rgb = picture.rgb
    for (r, g, b), n in Counter(zip(rgb[0::3], rgb[1::3], rgb[2::3])).items():
        histogram[int(0.299 * r + 0.587 * g + 0.114 * b + 0.5)] += n


def percentile(histogram, fraction):
    """The smallest luma at or below which `fraction` of the pixels lie."""
    total = sum(histogram)
    need, seen = fraction * total, 0
    for value, n in enumerate(histogram):
        seen += n
        if seen >= need:
            return value
    return 255


def read_trace(path):
    """Frame numbers by running-order entry, in picture order."""
    by_entry = {}
    with open(path) as f:
        columns = f.readline().rstrip("\n").split("\t")
        frame_at, entry_at = columns.index("frame"), columns.index("entry")
        for line in f:
            fields = line.rstrip("\n").split("\t")
            by_entry.setdefault(int(fields[entry_at]), []).append(int(fields[frame_at]))
    return by_entry


def frame_path(directory, frame):
    return os.path.join(directory, "frame-%06d.png" % frame)


def run_luma(args):
    by_entry = read_trace(args.trace)
    entries = args.entries or sorted(by_entry)
    print("entry\tpictures\tmean\tp99\tp99.9\tmax")
    for entry in entries:
        histogram = [0] * 256
        for frame in by_entry.get(entry, []):
            luma_histogram(read_png(frame_path(args.dir, frame)), histogram)
        total = sum(histogram)
        if total == 0:
            continue
        mean = sum(v * n for v, n in enumerate(histogram)) / total
        top = max(v for v, n in enumerate(histogram) if n)
        print("%d\t%d\t%.1f\t%d\t%d\t%d" % (entry, len(by_entry[entry]), mean,
                                           percentile(histogram, 0.99),
                                           percentile(histogram, 0.999), top))


def evenly_spaced(frames, count):
    if len(frames) <= count:
        return frames
    return [frames[(2 * i + 1) * len(frames) // (2 * count)] for i in range(count)]


def run_contact(args):
    os.makedirs(args.out, exist_ok=True)
    gap = 2
    for entry, frames in sorted(read_trace(args.trace).items()):
        chosen = [read_png(frame_path(args.dir, f)) for f in evenly_spaced(frames, args.count)]
        cell_w = max(p.width for p in chosen)
        cell_h = max(p.height for p in chosen)
        columns = min(args.columns, len(chosen))
        rows = (len(chosen) + columns - 1) // columns
        sheet = Picture(columns * (cell_w + gap) - gap, rows * (cell_h + gap) - gap, None)
        sheet.rgb = bytearray(b"\x40\x40\x40" * (sheet.width * sheet.height))
        for n, p in enumerate(chosen):
            x0, y0 = (n % columns) * (cell_w + gap), (n // columns) * (cell_h + gap)
            for y in range(p.height):
                at = ((y0 + y) * sheet.width + x0) * 3
                sheet.rgb[at:at + p.width * 3] = p.rgb[y * p.width * 3:(y + 1) * p.width * 3]
        path = os.path.join(args.out, "entry-%d.png" % entry)
        write_png(path, sheet)
        print("%s: %d of %d pictures" % (path, len(chosen), len(frames)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    luma = sub.add_parser("luma", help="luma statistics per running-order entry")
    luma.add_argument("trace")
    luma.add_argument("dir")
    luma.add_argument("entries", nargs="*", type=int)
    luma.set_defaults(run=run_luma)
    contact = sub.add_parser("contact", help="one contact sheet per running-order entry")
    contact.add_argument("trace")
    contact.add_argument("dir")
    contact.add_argument("out")
    contact.add_argument("--columns", type=int, default=4)
    contact.add_argument("--count", type=int, default=16)
    contact.set_defaults(run=run_contact)
    args = parser.parse_args()
    try:
        args.run(args)
    except (OSError, ValueError) as e:
        print("frames.py: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
