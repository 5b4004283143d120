#!/usr/bin/env python3
"""Draws the panel's pictures as 24-bit bitmaps named by number into a folder:
the main window's buttons and status icons, the monitor's run buttons, the help icon, the exit dialog's
buttons and the busy window's picture. Plain shapes in the panel's colours.

  bitmaps.py folder"""
import os
import struct
import sys

GREY, DARK, WHITE, BLACK = (0xC9, 0xC9, 0xC9), (0x00, 0x63, 0x84), (0xFF, 0xFF, 0xFF), (0, 0, 0)
GREEN, YELLOW, RED, ORANGE, BLUE = (0x20, 0xA0, 0x30), (0xF0, 0xD0, 0x20), (0xD0, 0x20, 0x20), (0xFF, 0x80, 0x40), (0x30, 0x60, 0xC0)


class Picture:
    def __init__(self, width, height, background):
        self.width, self.height = width, height
        self.rows = [[background] * width for _ in range(height)]

    def box(self, left, top, right, bottom, colour):
        for y in range(max(top, 0), min(bottom, self.height)):
            for x in range(max(left, 0), min(right, self.width)):
                self.rows[y][x] = colour
        return self

    def frame(self, colour):
        self.box(0, 0, self.width, 1, colour).box(0, self.height - 1, self.width, self.height, colour)
        return self.box(0, 0, 1, self.height, colour).box(self.width - 1, 0, self.width, self.height, colour)

    def disc(self, cx, cy, radius, colour):
        for y in range(self.height):
            for x in range(self.width):
                if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius:
                    self.rows[y][x] = colour
        return self

    def triangle(self, left, top, size, colour):  # pointing right
        for y in range(size):
            reach = min(y, size - 1 - y)
            self.box(left, top + y, left + reach + 1, top + y + 1, colour)
        return self

    def save(self, path):
        stride = (self.width * 3 + 3) & ~3
        image = b"".join(
            bytes(sum(([b, g, r] for r, g, b in row), [])) + bytes(stride - self.width * 3)
            for row in reversed(self.rows))
        header = struct.pack("<2sIHHI", b"BM", 54 + len(image), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 24, 0, len(image), 3780, 3780, 0, 0)
        with open(path, "wb") as out:
            out.write(header + info + image)


def button(colour, mark):
    """A main-window button: a coloured face with a white mark."""
    picture = Picture(64, 48, GREY).box(6, 4, 58, 44, colour).frame(BLACK)
    return mark(picture)


def trace(picture):
    """A detector trace: a base line with one peak."""
    heights = [0, 0, 0, 1, 3, 8, 15, 22, 26, 22, 15, 8, 3, 1, 0, 0]
    for x in range(4, 40):
        top = 32 - heights[min(max(x - 12, 0), len(heights) - 1)]
        picture.box(x, top, x + 1, top + 2, BLUE)
    return picture


def figure(picture, x, colour):
    return picture.disc(x, 8, 4, colour).box(x - 5, 13, x + 6, 22, colour)


def tile(colour, mark):
    """A Config page button: a framed coloured face with a white mark on the page's white."""
    picture = Picture(40, 40, WHITE).box(3, 3, 37, 37, colour).frame(BLACK)
    return mark(picture)


def bars(count):
    def mark(p):
        for i in range(count):
            p.box(10, 9 + 7 * i, 30, 13 + 7 * i, WHITE)
        return p
    return mark


def ring(p):
    return p.disc(20, 20, 10, WHITE).disc(20, 20, 6, p.rows[20][5])


def play(p):
    return p.triangle(14, 10, 21, WHITE)


def cross(p):
    return p.box(18, 9, 22, 31, WHITE).box(9, 18, 31, 22, WHITE)


def dot(p):
    return p.disc(20, 20, 7, WHITE)


# The Config pages' buttons: sample introduction, advanced and system settings.
CONFIG_TILES = {
    151: (BLUE, ring), 261: (BLUE, cross), 262: (BLUE, bars(1)), 264: (BLUE, play), 222: (BLUE, bars(2)),
    233: (DARK, dot), 238: (DARK, ring),
    152: (GREEN, bars(3)), 157: (GREEN, dot), 155: (GREEN, cross), 189: (RED, bars(3)), 174: (GREEN, play),
    177: (BLUE, bars(2)), 196: (BLUE, ring), 146: (DARK, bars(1)), 150: (ORANGE, dot), 208: (ORANGE, cross),
    158: (DARK, play), 159: (YELLOW, dot), 168: (BLUE, bars(3)), 169: (GREEN, cross), 232: (ORANGE, play),
    171: (BLUE, cross), 172: (GREEN, dot), 170: (DARK, ring), 201: (DARK, bars(1)), 131: (BLUE, dot),
    166: (RED, ring), 179: (DARK, bars(2)), 181: (ORANGE, bars(2)), 223: (GREEN, bars(2)),
}

PICTURES = {
    # The monitor's run buttons: start, pause, abort, signal graph, reset alarms.
    129: lambda: Picture(44, 40, GREY).triangle(14, 6, 29, GREEN).frame(BLACK),
    130: lambda: Picture(44, 40, GREY).box(12, 8, 19, 32, YELLOW).box(25, 8, 32, 32, YELLOW).frame(BLACK),
    132: lambda: Picture(44, 40, GREY).box(11, 9, 33, 31, RED).frame(BLACK),
    140: lambda: trace(Picture(44, 40, WHITE)).frame(BLACK),
    141: lambda: Picture(44, 40, GREY).disc(20, 18, 10, YELLOW).box(10, 18, 31, 28, YELLOW).disc(20, 30, 3, BLACK)
    .box(33, 22, 36, 34, RED).triangle(30, 12, 11, RED).frame(BLACK),
    128: lambda: Picture(32, 32, DARK).box(8, 8, 24, 24, WHITE).frame(BLACK),
    133: lambda: button(BLUE, lambda p: p.box(16, 14, 48, 18, WHITE).box(16, 22, 48, 26, WHITE).box(16, 30, 48, 34, WHITE)),
    134: lambda: button(GREEN, lambda p: p.box(14, 12, 50, 36, WHITE).box(18, 16, 46, 32, GREEN)),
    135: lambda: button(ORANGE, lambda p: p.box(28, 10, 36, 38, WHITE).box(18, 10, 46, 16, WHITE)),
    136: lambda: button(DARK, lambda p: p.box(18, 10, 46, 38, WHITE).box(22, 16, 42, 18, BLACK).box(22, 22, 42, 24, BLACK)),
    137: lambda: button(RED, lambda p: p.box(20, 12, 44, 36, WHITE).box(24, 16, 40, 32, RED)),
    138: lambda: button(BLUE, lambda p: figure(figure(p, 24, WHITE), 40, YELLOW)),
    139: lambda: button(DARK, lambda p: p.disc(32, 24, 12, WHITE).disc(32, 24, 8, DARK).box(30, 16, 34, 32, WHITE)),
    # The security page: local users, audit settings, audit log; the print button.
    142: lambda: button(BLUE, lambda p: figure(p, 32, WHITE)),
    143: lambda: button(GREEN, lambda p: p.box(18, 10, 46, 38, WHITE).box(22, 20, 28, 26, GREEN).box(32, 20, 42, 26, GREEN)),
    144: lambda: button(ORANGE, lambda p: p.box(18, 10, 46, 38, WHITE).box(22, 16, 42, 18, BLACK).box(22, 24, 42, 26, BLACK)
        .box(22, 32, 36, 34, BLACK)),
    225: lambda: Picture(24, 24, GREY).box(5, 9, 19, 17, DARK).box(7, 4, 17, 9, WHITE).box(7, 15, 17, 21, WHITE),
    203: lambda: Picture(40, 26, GREY).box(4, 4, 36, 22, GREEN).frame(BLACK),
    204: lambda: Picture(40, 26, GREY).box(4, 4, 36, 22, (0x90, 0x90, 0x90)).frame(BLACK),
    205: lambda: Picture(40, 26, GREY).box(4, 4, 36, 22, YELLOW).frame(BLACK),
    209: lambda: Picture(24, 24, GREY).triangle(6, 3, 18, GREEN),
    210: lambda: Picture(24, 24, GREY).box(6, 4, 10, 20, YELLOW).box(14, 4, 18, 20, YELLOW),
    211: lambda: Picture(24, 24, GREY).box(5, 5, 19, 19, (0x70, 0x70, 0x70)),
    212: lambda: Picture(24, 24, GREY).disc(12, 12, 8, RED),
    213: lambda: figure(Picture(24, 24, GREY), 12, DARK),
    214: lambda: figure(figure(Picture(24, 24, GREY), 7, DARK), 17, BLUE),
    # A printer: paper above a body with its slot.
    225: lambda: Picture(24, 24, GREY).box(7, 3, 17, 10, WHITE).box(3, 10, 21, 19, DARK).box(6, 15, 18, 16, BLACK)
        .box(7, 16, 17, 22, WHITE),
    227: lambda: Picture(24, 24, GREY).disc(12, 12, 10, BLUE).box(11, 6, 13, 14, WHITE).box(11, 16, 13, 18, WHITE),
    240: lambda: Picture(64, 48, GREY).disc(32, 24, 16, GREEN).disc(32, 24, 10, GREY).box(32, 8, 48, 24, GREY),
    241: lambda: Picture(64, 48, GREY).disc(32, 26, 16, RED).disc(32, 26, 10, GREY).box(29, 4, 35, 26, RED),
    242: lambda: Picture(64, 48, GREY).box(10, 8, 54, 40, BLUE).box(14, 12, 50, 32, WHITE),
    260: lambda: Picture(48, 48, (0xE6, 0xE6, 0xE6)).triangle(12, 4, 20, ORANGE).box(10, 4, 38, 8, DARK).box(10, 40, 38, 44, DARK)
        .disc(24, 32, 8, ORANGE),
    # A named configuration, and the active one with its green mark.
    160: lambda: Picture(32, 32, WHITE).box(7, 3, 25, 29, DARK).box(9, 5, 23, 27, WHITE).box(11, 9, 21, 10, DARK)
        .box(11, 14, 21, 15, DARK).box(11, 19, 21, 20, DARK),
    161: lambda: Picture(32, 32, WHITE).box(7, 3, 25, 29, DARK).box(9, 5, 23, 27, WHITE).box(11, 9, 21, 10, DARK)
        .box(11, 14, 21, 15, DARK).disc(22, 22, 8, GREEN).box(18, 21, 26, 23, WHITE),
    # The maintenance page's screens.
    144: lambda: button(DARK, lambda p: p.box(20, 10, 44, 38, WHITE).box(24, 16, 40, 18, BLACK).box(24, 22, 40, 24, BLACK)),
    147: lambda: button(GREEN, lambda p: p.disc(28, 22, 10, WHITE).disc(28, 22, 6, GREEN).box(34, 28, 46, 34, WHITE)),
    148: lambda: button(RED, lambda p: p.box(16, 12, 22, 36, WHITE).box(29, 12, 35, 36, WHITE).box(42, 12, 48, 36, WHITE)),
    151: lambda: button(BLUE, lambda p: p.disc(32, 24, 14, WHITE).disc(32, 24, 9, BLUE).disc(32, 11, 3, WHITE)),
    153: lambda: button(DARK, lambda p: p.box(14, 18, 50, 30, WHITE).box(24, 18, 26, 30, BLACK).box(38, 18, 40, 30, BLACK)),
    154: lambda: button(BLUE, lambda p: p.box(30, 10, 34, 14, WHITE).box(30, 18, 34, 38, WHITE)),
    155: lambda: button(ORANGE, lambda p: p.box(18, 12, 46, 16, WHITE).box(30, 12, 34, 38, WHITE)),
    157: lambda: button(DARK, lambda p: p.box(12, 20, 52, 28, WHITE).disc(32, 24, 3, RED)),
    222: lambda: button(GREEN, lambda p: p.box(12, 22, 52, 26, WHITE).triangle(44, 16, 16, WHITE)),
    230: lambda: button(BLUE, lambda p: p.disc(32, 24, 12, WHITE).box(31, 14, 33, 25, RED)),
    231: lambda: button(GREEN, lambda p: p.disc(32, 24, 12, WHITE).box(31, 14, 33, 25, BLUE)),
    233: lambda: button(ORANGE, lambda p: p.box(18, 26, 46, 36, WHITE).disc(32, 20, 6, WHITE)),
    238: lambda: button(RED, lambda p: p.box(14, 20, 50, 28, WHITE).box(20, 22, 44, 26, RED)),
    261: lambda: button(BLUE, lambda p: p.box(14, 12, 50, 16, WHITE).box(30, 16, 34, 36, WHITE).box(24, 36, 40, 38, WHITE)),
    264: lambda: button(DARK, lambda p: p.box(16, 20, 44, 28, WHITE).box(44, 23, 52, 25, WHITE).box(10, 18, 16, 30, WHITE)),
}


PICTURES.update({number: (lambda c=colour, m=mark: tile(c, m)) for number, (colour, mark) in CONFIG_TILES.items()})


def save_pictures(pictures, folder):
    """Saves each picture as "<number>.bmp" in the folder."""
    os.makedirs(folder, exist_ok=True)
    for number, draw in pictures.items():
        draw().save(os.path.join(folder, f"{number}.bmp"))


def main():
    save_pictures(PICTURES, sys.argv[1])


if __name__ == "__main__":
    main()
