#!/usr/bin/env python3
"""Draws the setup program's icon and writes it as a multi-size .ico.

    python3 setup/icon/make_icon.py                 rewrites setup/icon/uninstall.ico
    python3 setup/icon/make_icon.py OUT.ico         writes OUT.ico
    python3 setup/icon/make_icon.py --check FILE    fails unless FILE is what this script draws

The picture is a rust-coloured rounded tile with a white "K", drawn from a few
shapes in a unit square at each size (16, 32 and 48 pixels, 32 bits per pixel
with an alpha channel), smoothed by sampling each pixel 4 x 4 times. Each image
is stored PNG-compressed, as Windows reads icons since Vista: about 2 KB in all
instead of 15 KB of bitmaps, which the setup program would carry. The .ico is
kept in the repository so that the build needs no script; a test checks that
it holds exactly the pictures this script draws.
"""
import os
import struct
import sys
import zlib

SIZES = (16, 32, 48)
SAMPLES = 4  # per pixel and axis
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

TILE_TOP = (222, 112, 42)  # RGB
TILE_BOTTOM = (160, 66, 22)
LETTER = (255, 255, 255)

TILE_MARGIN = 0.03
TILE_RADIUS = 0.2
STEM = (0.25, 0.41)  # x range of the letter's upright
LETTER_TOP, LETTER_BOTTOM = 0.2, 0.8
STROKE_HALF_WIDTH = 0.085
ARM = ((0.39, 0.55), (0.76, 0.2))  # from the upright up to the right
LEG = ((0.47, 0.47), (0.78, 0.8))  # from the arm down to the right


def in_tile(x, y):
    """Inside the rounded square (y grows downwards, as in the image)."""
    low, high = TILE_MARGIN, 1 - TILE_MARGIN
    if not (low <= x <= high and low <= y <= high):
        return False
    # Nearest point of the inner square that the corners are rounded around.
    cx = min(max(x, low + TILE_RADIUS), high - TILE_RADIUS)
    cy = min(max(y, low + TILE_RADIUS), high - TILE_RADIUS)
    return (x - cx) ** 2 + (y - cy) ** 2 <= TILE_RADIUS ** 2


def near_segment(x, y, segment):
    (ax, ay), (bx, by) = segment
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = min(max(t, 0.0), 1.0)
    px, py = ax + t * dx, ay + t * dy
    return (x - px) ** 2 + (y - py) ** 2 <= STROKE_HALF_WIDTH ** 2


def in_letter(x, y):
    """The "K": an upright and two strokes, cut flat at its top and bottom."""
    if not LETTER_TOP <= y <= LETTER_BOTTOM:
        return False
    return STEM[0] <= x <= STEM[1] or near_segment(x, y, ARM) or near_segment(x, y, LEG)


def pixel(size, column, row):
    """(R, G, B, A) of one pixel: the tile's share gives the alpha, the letter's
    share of the tile mixes white into the tile's colour (straight alpha)."""
    tile = letter = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = (column + (sx + 0.5) / SAMPLES) / size
            y = (row + (sy + 0.5) / SAMPLES) / size
            if in_tile(x, y):
                tile += 1
                if in_letter(x, y):
                    letter += 1
    if tile == 0:
        return (0, 0, 0, 0)
    shade = (row + 0.5) / size
    background = [top + (bottom - top) * shade for top, bottom in zip(TILE_TOP, TILE_BOTTOM)]
    rgb = [round((letter * fore + (tile - letter) * back) / tile) for fore, back in zip(LETTER, background)]
    alpha = round(255 * tile / (SAMPLES * SAMPLES))
    return (rgb[0], rgb[1], rgb[2], alpha)


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def draw(size):
    """The picture's rows, top down, each a row of (R, G, B, A)."""
    return [[pixel(size, column, row) for column in range(size)] for row in range(size)]


def icon_image(size):
    """One icon image as a PNG file: 8-bit RGBA, rows unfiltered."""
    rows = draw(size)
    scanlines = b"".join(b"\0" + bytes(channel for p in row for channel in p) for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (PNG_SIGNATURE + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", zlib.compress(scanlines, 9)) +
            png_chunk(b"IEND", b""))


def icon_file():
    images = [icon_image(size) for size in SIZES]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, image in zip(SIZES, images):
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return directory + entries + b"".join(images)


def images_of(data):
    """{size: rows} of an .ico written by icon_file(); ValueError for anything else.
    Compares pictures, not bytes: another zlib may compress the same rows otherwise."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if (reserved, kind) != (0, 1):
        raise ValueError("not an icon file")
    images = {}
    for index in range(count):
        width, height, _, _, planes, bits, length, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * index)
        png = data[offset:offset + length]
        if not png.startswith(PNG_SIGNATURE) or (planes, bits) != (1, 32):
            raise ValueError(f"image {index} is not a 32-bit PNG image")
        position, idat, header = len(PNG_SIGNATURE), b"", None
        while position < len(png):
            (chunk_length,) = struct.unpack_from(">I", png, position)
            chunk_kind = png[position + 4:position + 8]
            chunk = png[position + 8:position + 8 + chunk_length]
            if chunk_kind == b"IHDR":
                header = struct.unpack(">IIBBBBB", chunk)
            elif chunk_kind == b"IDAT":
                idat += chunk
            position += 12 + chunk_length
        size = width or 256
        if header != (size, height or 256, 8, 6, 0, 0, 0):
            raise ValueError(f"image {index} is not {size} pixels square in 8-bit RGBA")
        scanlines = zlib.decompress(idat)
        stride = 1 + 4 * size
        if len(scanlines) != stride * size or any(scanlines[row * stride] != 0 for row in range(size)):
            raise ValueError(f"image {index}: rows of another length or filtered")
        images[size] = [[tuple(scanlines[row * stride + 1 + 4 * column:row * stride + 5 + 4 * column])
                         for column in range(size)] for row in range(size)]
    return images


def main(arguments):
    here = os.path.dirname(os.path.abspath(__file__))
    if arguments[:1] == ["--check"] and len(arguments) == 2:
        with open(arguments[1], "rb") as existing:
            try:
                same = images_of(existing.read()) == {size: draw(size) for size in SIZES}
            except (ValueError, struct.error, zlib.error) as error:
                print(f"{arguments[1]}: {error}")
                same = False
        if not same:
            print(f"{arguments[1]} is not what {__file__} draws: run it to remake the icon")
            return 1
        print(f"{arguments[1]} holds what the script draws ({', '.join(map(str, SIZES))} pixels)")
        return 0
    if len(arguments) > 1 or arguments[:1] == ["--check"]:
        print(__doc__)
        return 2
    target = arguments[0] if arguments else os.path.join(here, "uninstall.ico")
    with open(target, "wb") as out:
        out.write(icon_file())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
