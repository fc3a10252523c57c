#!/usr/bin/env python3
"""Draws the setup tool's icon (setup.ico: 32x32 and 16x16, 16 colours each) and its picture
(setup.bmp: 100x200, 256 colours) into the folder given as the only argument. Plain Python,
no imaging library: the pictures are computed pixel by pixel and written as Windows BMP and
ICO files. The picture is a night sky over hills with a rising moon; the icon is a box with
an arrow going into it, the usual sign of putting something in place.

    draw.py OUTDIR
"""
import math
import os
import struct
import sys

# The 16 colours of the standard Windows palette, as (r, g, b).
VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
         (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
         (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def bmp_info(width, height, bits, colours, image_bytes, height_factor=1):
    return struct.pack('<IiiHHIIiiII', 40, width, height * height_factor, 1, bits, 0,
                       image_bytes, 2835, 2835, colours, 0)


def palette_bytes(palette):
    return b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in palette)


def rows_bottom_up(pixels, width, height, bits):
    """Packs rows of palette indexes, bottom row first, each padded to 4 bytes."""
    out = bytearray()
    stride = ((width * bits + 31) // 32) * 4
    for y in range(height - 1, -1, -1):
        row = bytearray()
        if bits == 8:
            row += bytes(pixels[y])
        elif bits == 4:
            for x in range(0, width, 2):
                row.append((pixels[y][x] << 4) | (pixels[y][x + 1] if x + 1 < width else 0))
        elif bits == 1:
            for x in range(0, width, 8):
                byte = 0
                for i in range(8):
                    if x + i < width and pixels[y][x + i]:
                        byte |= 0x80 >> i
                row.append(byte)
        row += b'\0' * (stride - len(row))
        out += row
    return bytes(out)


# ---- the picture: 100 x 200, 256 colours ----------------------------------------------

def lerp(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def picture():
    w, h = 100, 200
    sky_top, sky_low = (12, 20, 58), (64, 110, 160)
    hill_far, hill_near = (36, 70, 96), (18, 44, 60)
    moon, glow = (250, 240, 200), (130, 160, 200)
    rgb = [[None] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            t = y / (h - 1)
            c = lerp(sky_top, sky_low, min(1.0, t * 1.25))
            # A soft glow around the moon, then the moon with a thin crescent shadow.
            d = math.hypot(x - 62, y - 58)
            if d < 34:
                c = lerp(c, glow, (1 - d / 34) ** 2 * 0.55)
            if d < 14 and math.hypot(x - 68, y - 54) >= 12:
                c = moon
            # Two ranges of hills.
            far = 140 + 10 * math.sin(x / 13.0) + 6 * math.sin(x / 5.3 + 1)
            near = 165 + 12 * math.sin(x / 17.0 + 2) + 4 * math.sin(x / 6.1)
            if y > far:
                c = hill_far
            if y > near:
                c = lerp(hill_near, (10, 26, 36), (y - near) / max(1.0, h - near))
            rgb[y][x] = c
    # Stars: a fixed scatter, brighter towards the top.
    seed = 7
    for _ in range(40):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        x = seed % w
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        y = seed % 120
        if math.hypot(x - 62, y - 58) > 18:
            rgb[y][x] = lerp(rgb[y][x], (255, 255, 240), 0.9 - y / 200)
    # Reduce to a palette of at most 256 colours (the colours in use, merged when too many).
    colours = sorted({c for row in rgb for c in row})
    while len(colours) > 256:
        colours = sorted({(r & ~3, g & ~3, b & ~3) for r, g, b in colours})
        rgb = [[(r & ~3, g & ~3, b & ~3) for r, g, b in row] for row in rgb]
    index = {c: i for i, c in enumerate(colours)}
    palette = colours + [(0, 0, 0)] * (256 - len(colours))
    pixels = [[index[c] for c in row] for row in rgb]
    data = rows_bottom_up(pixels, w, h, 8)
    info = bmp_info(w, h, 8, 256, len(data))
    pal = palette_bytes(palette)
    offset = 14 + len(info) + len(pal)
    header = struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset)
    return header + info + pal + data


# ---- the icon: 32 x 32 and 16 x 16, 16 colours ------------------------------------------

def icon_image(size):
    """Index pixels and transparency mask of the box-and-arrow sign at the given size."""
    s = size / 32.0
    px = [[0] * size for _ in range(size)]
    mask = [[1] * size for _ in range(size)]

    def put(x, y, c):
        if 0 <= x < size and 0 <= y < size:
            px[y][x] = c
            mask[y][x] = 0

    # The box: a front face, a lighter top, a dark outline.
    for y in range(size):
        for x in range(size):
            fx, fy = (x + 0.5) / s, (y + 0.5) / s
            if 4 <= fx < 28 and 16 <= fy < 30:
                put(x, y, 3 if fx < 16 else 11)          # olive / yellow faces
            elif 4 <= fx < 28 and 12 <= fy < 16 and abs(fx - 16) < 12 - (16 - fy):
                put(x, y, 7)                              # the open top
    for y in range(size):
        for x in range(size):
            fx, fy = (x + 0.5) / s, (y + 0.5) / s
            edge = (4 <= fx < 28 and (16 <= fy < 16 + 1 / s or 30 - 1 / s <= fy < 30)) or \
                   (16 <= fy < 30 and (4 <= fx < 4 + 1 / s or 28 - 1 / s <= fx < 28))
            if edge:
                put(x, y, 0)
    # The arrow, pointing down into the box.
    for y in range(size):
        for x in range(size):
            fx, fy = (x + 0.5) / s, (y + 0.5) / s
            shaft = 13 <= fx < 19 and 1 <= fy < 13
            head = 13 <= fy < 21 and abs(fx - 16) < (21 - fy)
            if shaft or head:
                put(x, y, 12)                             # blue
            elif (12 <= fx < 20 and 0 <= fy < 13 and (fx < 13 or fx >= 19 or fy < 1)):
                put(x, y, 4)                              # dark blue outline
    return px, mask


def icon():
    images = []
    for size in (32, 16):
        px, mask = icon_image(size)
        xor = rows_bottom_up(px, size, size, 4)
        andm = rows_bottom_up(mask, size, size, 1)
        pal = palette_bytes(VGA16)
        info = bmp_info(size, size, 4, 16, len(xor) + len(andm), height_factor=2)
        images.append((size, info + pal + xor + andm))
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack('<BBBBHHII', size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    return out


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    with open(os.path.join(outdir, 'setup.bmp'), 'wb') as f:
        f.write(picture())
    with open(os.path.join(outdir, 'setup.ico'), 'wb') as f:
        f.write(icon())


if __name__ == '__main__':
    main()
