#!/usr/bin/env python3
"""Writes a C++ header with the pixels of a PNG as RGBA bytes, row by row from the top.

The game's window icon is built into the binary this way: SDL alone cannot read PNG, and the game
must show its icon wherever it runs from, installed or not. Reads only what rsvg-convert writes
(8-bit RGBA or RGB, not interlaced) and refuses anything else rather than guess.

    png_to_rgba.py ICON.png OUT.h NAME
"""
import struct
import sys
import zlib


def fail(message):
    sys.exit(f"png_to_rgba: {message}")


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(f"{path} is not a PNG file")
    pos, header, compressed = 8, None, bytearray()
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
    if header is None:
        fail(f"{path} has no IHDR chunk")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        fail(f"{path}: only 8-bit RGB or RGBA without interlacing is read "
             f"(depth {depth}, colour type {colour}, interlace {interlace})")
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(bytes(compressed))
    stride = width * channels
    if len(raw) != height * (stride + 1):
        fail(f"{path}: {len(raw)} bytes of pixel data for {width}x{height}")
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            up_left = previous[i - channels] if i >= channels else 0
            if kind == 0:
                predicted = 0
            elif kind == 1:
                predicted = left
            elif kind == 2:
                predicted = up
            elif kind == 3:
                predicted = (left + up) // 2
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                predicted = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
            else:
                fail(f"{path}: unknown row filter {kind}")
            row[i] = (row[i] + predicted) & 0xFF
        rows.append(row)
        previous = row
    rgba = bytearray()
    for row in rows:
        if channels == 4:
            rgba += row
        else:
            for x in range(width):
                rgba += row[x * 3:x * 3 + 3] + b"\xff"
    return width, height, bytes(rgba)


def main():
    if len(sys.argv) != 4:
        fail("usage: png_to_rgba.py ICON.png OUT.h NAME")
    source, out, name = sys.argv[1:]
    width, height, rgba = read_png(source)
    lines = [
        "// Made at build time from the game's icon; not to be edited.",
        "#pragma once",
        "",
        f"inline constexpr int {name}Width = {width};",
        f"inline constexpr int {name}Height = {height};",
        f"inline constexpr unsigned char {name}Rgba[{len(rgba)}] = {{",
    ]
    for start in range(0, len(rgba), 16):
        lines.append("    " + ", ".join(str(b) for b in rgba[start:start + 16]) + ",")
    lines.append("};")
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
