#!/usr/bin/env python3
"""Tiles screenshots into one picture, each scaled down by a whole factor, with a thin gap between.

    tools/contact_sheet.py OUT.png COLUMNS SCALE IN1.png IN2.png ...

Only the standard library: reads and writes 8-bit RGB or RGBA PNGs (no interlace), as the game writes.
"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                sys.exit(f"{path}: only 8-bit RGB/RGBA without interlace")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        f, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = prev[x]
            c = prev[x - channels] if x >= channels else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line[x] for x in range(stride) if x % channels < 3) if channels == 4 else bytes(line))
        prev = line
    return width, height, rows


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    out, columns, scale, inputs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:]
    images = [read_png(p) for p in inputs]
    w, h = images[0][0] // scale, images[0][1] // scale
    gap = 4
    rows_n = (len(images) + columns - 1) // columns
    W, H = columns * w + (columns + 1) * gap, rows_n * h + (rows_n + 1) * gap
    sheet = [bytearray(b"\x20\x20\x24" * W) for _ in range(H)]
    for n, (iw, ih, rows) in enumerate(images):
        ox, oy = gap + (n % columns) * (w + gap), gap + (n // columns) * (h + gap)
        for y in range(h):
            src = rows[y * scale]
            line = sheet[oy + y]
            for x in range(w):
                s = x * scale * 3
                line[(ox + x) * 3:(ox + x) * 3 + 3] = src[s:s + 3]
    raw = b"".join(b"\x00" + bytes(r) for r in sheet)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    open(out, "wb").write(png)


if __name__ == "__main__":
    main()
