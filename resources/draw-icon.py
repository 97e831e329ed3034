#!/usr/bin/env python3
"""Draws the program icon (a hosts sheet of address lines with a pencil) as a 48x48 and a 32x32
image, 32 bits per pixel, into Quillane.ico. Run it again after changing a shape."""
import struct
import sys
from pathlib import Path

SUPERSAMPLE = 4


def page(x, y):
    inside = 0.16 <= x <= 0.76 and 0.06 <= y <= 0.94
    if not inside:
        return None
    # The folded top-right corner.
    if x - 0.60 > y - 0.06:
        return None
    if abs((x - 0.60) - (y - 0.06)) < 0.03 or (x >= 0.60 and y <= 0.22 and (x >= 0.73 or y <= 0.09)):
        return (90, 100, 112, 255)
    if x < 0.195 or x > 0.725 or y < 0.095 or y > 0.905:
        return (90, 100, 112, 255)
    if 0.60 <= x and y <= 0.22 and x - 0.60 <= y - 0.06:
        return (222, 228, 236, 255)
    return (255, 255, 255, 255)


LINES = [(0.26, 0.36, 0.56, 0.27), (0.37, 0.36, 0.48, 0.39), (0.49, 0.36, 0.60, 0.51), (0.61, 0.36, 0.50, 0.63)]


def text_lines(x, y):
    # Each line: an address (dark) and a host name (blue), as in a hosts file.
    for y0, split, end, _ in LINES:
        if y0 <= y <= y0 + 0.055:
            if 0.25 <= x <= split - 0.03:
                return (60, 66, 76, 255)
            if split <= x <= end + 0.12:
                return (47, 109, 181, 255)
    return None


def pencil(x, y):
    tip = (0.50, 0.93)
    end = (0.93, 0.50)
    ax, ay = end[0] - tip[0], end[1] - tip[1]
    length = (ax * ax + ay * ay) ** 0.5
    ux, uy = ax / length, ay / length
    px, py = x - tip[0], y - tip[1]
    t = (px * ux + py * uy) / length
    d = px * -uy + py * ux
    half = 0.075
    if t < 0 or t > 1:
        return None
    if t < 0.2:
        if abs(d) > half * t / 0.2:
            return None
        return (40, 40, 40, 255) if t < 0.07 else (240, 212, 160, 255)
    if abs(d) > half:
        return None
    if t > 0.86:
        return (226, 120, 140, 255) if t > 0.9 else (170, 170, 178, 255)
    return (214, 120, 20, 255) if d > half * 0.3 else (245, 160, 40, 255)


def colour_at(x, y):
    result = (0, 0, 0, 0)
    for shape in (page, text_lines, pencil):
        c = shape(x, y)
        if c is not None:
            result = c
    return result


def render(size):
    rows = []
    for row in range(size):
        line = []
        for col in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    c = colour_at((col + (sx + 0.5) / SUPERSAMPLE) / size, (row + (sy + 0.5) / SUPERSAMPLE) / size)
                    a = c[3]
                    for i in range(3):
                        acc[i] += c[i] * a
                    acc[3] += a
            n = SUPERSAMPLE * SUPERSAMPLE
            alpha = acc[3] / n
            if acc[3]:
                rgb = [round(acc[i] / acc[3]) for i in range(3)]
            else:
                rgb = [0, 0, 0]
            line.append((rgb[0], rgb[1], rgb[2], round(alpha)))
        rows.append(line)
    return rows


def icon_image(size):
    pixels = render(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    body = bytearray()
    for line in reversed(pixels):  # bottom-up
        for r, g, b, a in line:
            body += bytes((b, g, r, a))
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)  # the alpha channel decides; the mask shows everything
    return header + bytes(body) + mask


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("Quillane.ico")
    sizes = [48, 32]
    images = [icon_image(s) for s in sizes]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        data += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    for image in images:
        data += image
    out.write_bytes(data)


if __name__ == "__main__":
    main()
