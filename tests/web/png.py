"""Reads an 8-bit PNG (grey, RGB or RGBA, with or without a palette-free alpha) into rows
of RGB tuples, and compares two pictures by the mean colour of a coarse grid."""

import struct
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG")
    pos, idat, width, height, kind = 8, b"", 0, 0, 0
    while pos < len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if tag == b"IHDR":
            width, height, depth, kind, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or interlace or kind not in (0, 2, 4, 6):
                raise ValueError(f"{path}: only 8-bit, non-interlaced grey/RGB(A) PNGs are read here")
        elif tag == b"IDAT":
            idat += body
        elif tag == b"IEND":
            break
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[kind]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind_of_filter = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind_of_filter == 1:
                line[i] = (line[i] + a) & 255
            elif kind_of_filter == 2:
                line[i] = (line[i] + b) & 255
            elif kind_of_filter == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind_of_filter == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    def pixel(row, x):
        p = row[x * channels:(x + 1) * channels]
        return (p[0], p[0], p[0]) if channels <= 2 else (p[0], p[1], p[2])
    return width, height, [[pixel(row, x) for x in range(width)] for row in rows]


def grid_means(picture, columns=18, rows=32):
    width, height, pixels = picture
    cells = []
    for gy in range(rows):
        for gx in range(columns):
            x0, x1 = gx * width // columns, (gx + 1) * width // columns
            y0, y1 = gy * height // rows, (gy + 1) * height // rows
            total, n = [0, 0, 0], 0
            for y in range(y0, y1, 2):
                for x in range(x0, x1, 2):
                    for k, v in enumerate(pixels[y][x]):
                        total[k] += v
                    n += 1
            cells.append(tuple(t / max(n, 1) for t in total))
    return cells


def grid_difference(a, b):
    """Mean absolute difference of the two pictures' grid colours, 0..255."""
    ga, gb = grid_means(a), grid_means(b)
    return sum(abs(x - y) for ca, cb in zip(ga, gb) for x, y in zip(ca, cb)) / (3 * len(ga))
