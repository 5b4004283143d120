#!/usr/bin/env python3
"""Writes the device program's splash picture: a 240 by 320 bitmap of 256
colours (a blue shade from top to bottom inside a light frame).

  splash_bitmap.py output.bmp"""
import struct
import sys

WIDTH, HEIGHT, COLOURS = 240, 320, 256
FRAME = 6
LIGHT = COLOURS - 1


def palette():
    entries = []
    for index in range(COLOURS - 1):
        # blue, green, red, reserved: from deep blue to a pale sky blue
        entries.append(struct.pack("<4B", 96 + index * 159 // 254, 32 + index * 180 // 254, index * 150 // 254, 0))
    entries.append(struct.pack("<4B", 250, 250, 250, 0))
    return b"".join(entries)


def pixels():
    rows = []
    for y in range(HEIGHT):  # bottom row first
        shade = (HEIGHT - 1 - y) * (COLOURS - 2) // (HEIGHT - 1)
        row = bytearray([shade]) * WIDTH
        if y < FRAME or y >= HEIGHT - FRAME:
            row = bytearray([LIGHT]) * WIDTH
        else:
            row[:FRAME] = bytes([LIGHT]) * FRAME
            row[WIDTH - FRAME:] = bytes([LIGHT]) * FRAME
        rows.append(bytes(row))  # 240 bytes: already a multiple of four
    return b"".join(rows)


def main():
    table, image = palette(), pixels()
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 8, 0, len(image), 3780, 3780, COLOURS, 0)
    with open(sys.argv[1], "wb") as out:
        out.write(header + info + table + image)


if __name__ == "__main__":
    main()
