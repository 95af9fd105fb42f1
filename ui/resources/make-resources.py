#!/usr/bin/env python3
"""Draws Brevikon's pictures and writes them as the files the program and the desktop use.

    make-resources.py [--out DIR]

Everything is drawn here from a few shapes (an envelope with a check badge, and the VELDRA
wordmark), and every run writes the same bytes:

    logo.bmp                       194 x 79, 8 bits per pixel, 256-entry colour table
    logo-2x.bmp                    the same logo drawn at twice the pixels (388 x 158), for a
                                   screen at scale 2
    brevikon.ico                   32x32 16 colours, 16x16 16 colours, 32x32 2 colours
    icons/hicolor/NxN/apps/*.png   the mark at the desktop's usual icon sizes
    icons/hicolor/scalable/apps/*.svg

DIR defaults to the folder of this script. Only the Python standard library is used.
"""

import argparse
import math
import os
import struct
import zlib

# The hicolor icons' file name; they are installed under the build's app id (data/CMakeLists.txt).
ICON_NAME = "brevikon"
PNG_SIZES = (16, 24, 32, 48, 64, 128, 256)
LOGO_SIZE = (194, 79)

# The three colours of the drawing.
COLOURS = {
    "blue": (0x1E, 0x5A, 0xA8),
    "orange": (0xF3, 0x92, 0x1F),
    "white": (0xFF, 0xFF, 0xFF),
}
# In the two-colour icon the coloured parts are black and the white parts stay white.
MONO = {"blue": (0, 0, 0), "orange": (0, 0, 0), "white": (0xFF, 0xFF, 0xFF)}

# The mark, in units of a 256 x 256 canvas. The envelope loses a ring around the badge, so the
# badge stands free of it.
MARK = {
    "envelope": {"x0": 16, "y0": 32, "x1": 240, "y1": 176, "radius": 20},
    "cut": {"cx": 192, "cy": 176, "r": 60},
    "flap": {"points": [(40, 56), (128, 120), (216, 56)], "width": 16},
    "badge": {"cx": 192, "cy": 176, "r": 48},
    "check": {"points": [(170, 177), (186, 193), (215, 163)], "width": 15},
}


# --- Signed distance functions: negative inside, positive outside, in the shape's units. ---


def clamp(v, lo, hi):
    return lo if v < lo else hi if v > hi else v


def circle(cx, cy, r):
    def sdf(x, y):
        return math.sqrt((x - cx) ** 2 + (y - cy) ** 2) - r

    return sdf, (cx - r, cy - r, cx + r, cy + r)


def round_box(x0, y0, x1, y1, radii):
    """An axis-parallel box; radii are those of the corners top-left, top-right, bottom-right,
    bottom-left (y grows downwards)."""
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2
    tl, tr, br, bl = radii

    def sdf(x, y):
        px, py = x - cx, y - cy
        r = (br if py > 0 else tr) if px > 0 else (bl if py > 0 else tl)
        qx, qy = abs(px) - hx + r, abs(py) - hy + r
        outside = math.sqrt(max(qx, 0.0) ** 2 + max(qy, 0.0) ** 2)
        return min(max(qx, qy), 0.0) + outside - r

    return sdf, (x0, y0, x1, y1)


def box(x0, y0, x1, y1):
    return round_box(x0, y0, x1, y1, (0, 0, 0, 0))


def stroke(points, width):
    """A polyline with round caps and round joins."""
    half = width / 2
    segs = list(zip(points, points[1:]))

    def sdf(x, y):
        best = float("inf")
        for (ax, ay), (bx, by) in segs:
            ex, ey, wx, wy = bx - ax, by - ay, x - ax, y - ay
            t = clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0, 1.0)
            dx, dy = wx - ex * t, wy - ey * t
            best = min(best, dx * dx + dy * dy)
        return math.sqrt(best) - half

    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return sdf, (min(xs) - half, min(ys) - half, max(xs) + half, max(ys) + half)


def polygon(points):
    n = len(points)

    def sdf(x, y):
        d = (x - points[0][0]) ** 2 + (y - points[0][1]) ** 2
        sign = 1.0
        j = n - 1
        for i in range(n):
            vx, vy = points[i]
            ux, uy = points[j]
            ex, ey, wx, wy = ux - vx, uy - vy, x - vx, y - vy
            t = clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0, 1.0)
            bx, by = wx - ex * t, wy - ey * t
            d = min(d, bx * bx + by * by)
            c1, c2, c3 = y >= vy, y < uy, ex * wy > ey * wx
            if (c1 and c2 and c3) or not (c1 or c2 or c3):
                sign = -sign
            j = i
        return sign * math.sqrt(d)

    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return sdf, (min(xs), min(ys), max(xs), max(ys))


def union(*shapes):
    fns = [s[0] for s in shapes]
    boxes = [s[1] for s in shapes]
    bbox = (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes),
            max(b[3] for b in boxes))
    return (lambda x, y: min(f(x, y) for f in fns)), bbox


def intersect(a, b):
    fa, fb = a[0], b[0]
    ba, bb = a[1], b[1]
    bbox = (max(ba[0], bb[0]), max(ba[1], bb[1]), min(ba[2], bb[2]), min(ba[3], bb[3]))
    return (lambda x, y: max(fa(x, y), fb(x, y))), bbox


def subtract(a, b):
    fa, fb = a[0], b[0]
    return (lambda x, y: max(fa(x, y), -fb(x, y))), a[1]


def transformed(shape, scale, ox, oy):
    """The shape drawn at scale with its origin at ox, oy."""
    f, (x0, y0, x1, y1) = shape
    return ((lambda x, y: f((x - ox) / scale, (y - oy) / scale) * scale),
            (ox + x0 * scale, oy + y0 * scale, ox + x1 * scale, oy + y1 * scale))


# --- The drawing. ---


def mark_layers(scale, ox=0.0, oy=0.0):
    """The mark's layers, bottom first, placed at scale. No stroke gets thinner than one pixel."""
    def width(units):
        return max(units, 1.0 / scale)

    m = MARK
    e, cut, badge = m["envelope"], m["cut"], m["badge"]
    def snap(units):  # the envelope's straight sides fall on whole pixels
        return round(units * scale) / scale

    env = round_box(snap(e["x0"]), snap(e["y0"]), snap(e["x1"]), snap(e["y1"]), (e["radius"],) * 4)
    ring = circle(cut["cx"], cut["cy"], cut["r"])
    layers = [
        ("blue", subtract(env, ring)),
        ("white", subtract(stroke(m["flap"]["points"], width(m["flap"]["width"])), ring)),
        ("orange", circle(badge["cx"], badge["cy"], badge["r"])),
        ("white", stroke(m["check"]["points"], width(m["check"]["width"]))),
    ]
    return [(colour, transformed(shape, scale, ox, oy)) for colour, shape in layers]


# The wordmark's capitals, drawn on a cap height of 100 units, each in a box w units wide.
STEM = 19  # vertical strokes
BAR = 17  # horizontal strokes


def v_outline(w, top, foot):
    """A V whose strokes are top units wide at the top and meet in a foot units wide."""
    inner = 100 * (w / 2 - top) / (w / 2 - foot / 2)
    return [(0, 0), (top, 0), (w / 2, inner), (w - top, 0), (w, 0), (w / 2 + foot / 2, 100),
            (w / 2 - foot / 2, 100)]


def letter_v(w):
    return polygon(v_outline(w, 24, 21))


def letter_a(w, apex=21, foot=24, bar_y=64):
    legs = polygon([(x, 100 - y) for x, y in v_outline(w, foot, apex)])
    hull = polygon([(0, 100), (w / 2 - apex / 2, 0), (w / 2 + apex / 2, 0), (w, 100)])
    return union(legs, intersect(box(0, bar_y, w, bar_y + BAR - 2), hull))


def letter_e(w):
    mid = (100 - BAR) / 2
    return polygon([(0, 0), (w, 0), (w, BAR), (STEM, BAR), (STEM, mid), (w - 6, mid),
                    (w - 6, mid + BAR), (STEM, mid + BAR), (STEM, 100 - BAR), (w, 100 - BAR),
                    (w, 100), (0, 100)])


def letter_l(w):
    return polygon([(0, 0), (STEM, 0), (STEM, 100 - BAR), (w, 100 - BAR), (w, 100), (0, 100)])


def letter_d(w, r=44):
    outer = round_box(0, 0, w, 100, (0, r, r, 0))
    inner = round_box(STEM, BAR, w - STEM, 100 - BAR, (0, r - STEM, r - STEM, 0))
    return subtract(outer, inner)


def letter_r(w, bowl=58):
    bw = w - 4
    r = bowl / 2
    outer = round_box(0, 0, bw, bowl, (0, r, r, 0))
    inner = round_box(STEM, BAR, bw - STEM, bowl - BAR + 2, (0, r - STEM, r - STEM, 0))
    leg = polygon([(bw / 2 - 8, bowl - 10), (bw / 2 + 18, bowl - 10), (w, 100), (w - 24, 100)])
    return union(subtract(outer, inner), box(0, 0, STEM, 100), leg)


# V E L D R A: each letter's shape and width.
WORDMARK = [(letter_v, 80), (letter_e, 58), (letter_l, 54), (letter_d, 74), (letter_r, 70),
            (letter_a, 80)]
TRACKING = 10  # space between letters


def logo_layers():
    """The logo: the mark on the left, the wordmark on the right with an orange rule beneath."""
    layers = mark_layers(0.28, 2, 4)
    cap = 23
    k = cap / 100
    left, top = 80.0, 22.0
    x = left
    for make, w in WORDMARK:
        layers.append(("blue", transformed(make(w), k, round(x), top)))  # stems on whole pixels
        x += (w + TRACKING) * k
    right = x - TRACKING * k
    layers.append(("orange", box(left, top + cap + 6, right, top + cap + 9)))
    return layers


# --- Rasterising: one sample a pixel, its coverage taken from the distance to the edge. ---


def render(layers, width, height, colours):
    """Premultiplied RGBA floats in 0..1, row by row from the top."""
    pixels = []
    for j in range(height):
        y = j + 0.5
        for i in range(width):
            x = i + 0.5
            r = g = b = a = 0.0
            for colour, (sdf, (x0, y0, x1, y1)) in layers:
                if x < x0 - 1 or x > x1 + 1 or y < y0 - 1 or y > y1 + 1:
                    continue
                cover = clamp(0.5 - sdf(x, y), 0.0, 1.0)
                if cover <= 0.0:
                    continue
                cr, cg, cb = colours[colour]
                keep = 1.0 - cover
                r = cr / 255 * cover + r * keep
                g = cg / 255 * cover + g * keep
                b = cb / 255 * cover + b * keep
                a = cover + a * keep
            pixels.append((r, g, b, a))
    return pixels


def byte(v):
    return int(clamp(v, 0.0, 1.0) * 255 + 0.5)


def straight(pixel):
    """The pixel's own colour as bytes, without its coverage."""
    r, g, b, a = pixel
    if a <= 0.0:
        return (0, 0, 0)
    return (byte(r / a), byte(g / a), byte(b / a))


def on_white(pixel):
    r, g, b, a = pixel
    return (byte(r + 1 - a), byte(g + 1 - a), byte(b + 1 - a))


# --- Palettes and the nearest entry. ---


def blend_palette(names, steps):
    """The named colours, then steps evenly spaced blends between each pair of them."""
    base = [COLOURS[n] for n in names]
    palette = list(base)
    for i in range(len(base)):
        for j in range(i + 1, len(base)):
            for s in range(1, steps + 1):
                t = s / (steps + 1)
                palette.append(tuple(int(base[i][c] * (1 - t) + base[j][c] * t + 0.5)
                                     for c in range(3)))
    return palette


def quantise(rgbs, palette):
    cache = {}
    out = []
    for rgb in rgbs:
        index = cache.get(rgb)
        if index is None:
            index = min(range(len(palette)),
                        key=lambda k: sum((rgb[c] - palette[k][c]) ** 2 for c in range(3)))
            cache[rgb] = index
        out.append(index)
    return out


# --- File formats. ---


def dib_rows(indices, width, height, bits):
    """Pixel indices packed into bottom-up rows, each padded to four bytes."""
    stride = ((width * bits + 31) // 32) * 4
    per_byte = 8 // bits
    rows = []
    for row in range(height - 1, -1, -1):
        line = bytearray(stride)
        for col in range(width):
            value = indices[row * width + col]
            shift = 8 - bits * (col % per_byte + 1)
            line[col // per_byte] |= value << shift
        rows.append(bytes(line))
    return b"".join(rows)


def info_header(width, height, bits, image_size, colours_used):
    # BITMAPINFOHEADER, BI_RGB, 2835 pixels a metre (72 dpi).
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, image_size, 2835, 2835,
                       colours_used, 0)


def colour_table(palette, entries):
    padded = list(palette) + [(0, 0, 0)] * (entries - len(palette))
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in padded)


def bmp8(indices, palette, width, height):
    pixels = dib_rows(indices, width, height, 8)
    table = colour_table(palette, 256)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info_header(width, height, 8, len(pixels), 256) + table + pixels


def icon_image(pixels, size, bits, palette):
    """One icon image: header with doubled height, colour table, colour bits, AND mask."""
    opaque = [p[3] >= 0.5 for p in pixels]
    colours = [rgb if o else (0, 0, 0) for rgb, o in zip(map(straight, pixels), opaque)]
    xor = dib_rows(quantise(colours, palette), size, size, bits)
    mask = dib_rows([0 if o else 1 for o in opaque], size, size, 1)
    table = colour_table(palette, 1 << bits)
    return info_header(size, size * 2, bits, len(xor) + len(mask), 0) + table + xor + mask


def ico(images):
    """images: (size, bits, data) in directory order."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, bits, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, (1 << bits) % 256, 0, 1, bits,
                           len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, _, data in images)


def png(pixels, width, height):
    raw = bytearray()
    for row in range(height):
        raw.append(0)  # no filter
        for pixel in pixels[row * width:(row + 1) * width]:
            raw += bytes(straight(pixel) + (byte(pixel[3]),))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    # 8-bit RGBA. The same zlib gives the same bytes; one that compresses differently (zlib-ng,
    # say) changes the files but not the pictures.
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def svg():
    m = MARK
    e, cut, badge = m["envelope"], m["cut"], m["badge"]
    x0, y0, x1, y1, r = e["x0"], e["y0"], e["x1"], e["y1"], e["radius"]
    cx, cy, cr = cut["cx"], cut["cy"], cut["r"]
    # The ring around the badge meets the envelope's right side and its bottom.
    right_y = cy - math.sqrt(cr * cr - (x1 - cx) ** 2)
    bottom_x = cx - math.sqrt(cr * cr - (y1 - cy) ** 2)

    def hexc(name):
        return "#%02x%02x%02x" % COLOURS[name]

    def pts(points):
        return " ".join("%g,%g" % p for p in points)

    def num(v):
        return "%g" % v

    envelope = (f"M{x0 + r},{y0} H{x1 - r} A{r},{r} 0 0 1 {x1},{y0 + r} V{num(right_y)} "
                f"A{cr},{cr} 0 0 0 {num(bottom_x)},{y1} H{x0 + r} A{r},{r} 0 0 1 {x0},{y1 - r} "
                f"V{y0 + r} A{r},{r} 0 0 1 {x0 + r},{y0} Z")
    line = 'fill="none" stroke="#ffffff" stroke-linecap="round" stroke-linejoin="round"'
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">\n'
        '  <title>VELDRA Brevikon</title>\n'
        f'  <path d="{envelope}" fill="{hexc("blue")}"/>\n'
        f'  <polyline points="{pts(m["flap"]["points"])}" {line} '
        f'stroke-width="{m["flap"]["width"]}"/>\n'
        f'  <circle cx="{badge["cx"]}" cy="{badge["cy"]}" r="{badge["r"]}" '
        f'fill="{hexc("orange")}"/>\n'
        f'  <polyline points="{pts(m["check"]["points"])}" {line} '
        f'stroke-width="{m["check"]["width"]}"/>\n'
        '</svg>\n').encode("ascii")


# --- Putting it together. ---


def mark_pixels(size, colours=COLOURS):
    return render(mark_layers(size / 256), size, size, colours)


def logo_bmp(scale):
    """The logo drawn at scale, as an 8-bit BMP."""
    w, h = LOGO_SIZE[0] * scale, LOGO_SIZE[1] * scale
    layers = [(colour, transformed(shape, scale, 0, 0)) for colour, shape in logo_layers()]
    logo = [on_white(p) for p in render(layers, w, h, COLOURS)]
    palette = blend_palette(["white", "blue", "orange"], 15)
    return bmp8(quantise(logo, palette), palette, w, h)


def files():
    """Every file this script makes: relative path -> bytes."""
    out = {"logo.bmp": logo_bmp(1), "logo-2x.bmp": logo_bmp(2)}

    icon16 = [(0, 0, 0)] + blend_palette(["blue", "orange", "white"], 3)
    mono = [(0, 0, 0), (0xFF, 0xFF, 0xFF)]
    out["brevikon.ico"] = ico([
        (32, 4, icon_image(mark_pixels(32), 32, 4, icon16)),
        (16, 4, icon_image(mark_pixels(16), 16, 4, icon16)),
        (32, 1, icon_image(mark_pixels(32, MONO), 32, 1, mono)),
    ])

    for size in PNG_SIZES:
        out[f"icons/hicolor/{size}x{size}/apps/{ICON_NAME}.png"] = png(mark_pixels(size), size, size)
    out[f"icons/hicolor/scalable/apps/{ICON_NAME}.svg"] = svg()
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.dirname(os.path.abspath(__file__)),
                        help="folder to write into (default: this script's folder)")
    args = parser.parse_args()
    for name, data in files().items():
        path = os.path.join(args.out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
