#!/usr/bin/env python3
"""Draws the Status page's pictures into the panel's picture folder: the status
buttons (a magnifier over a red label, green when selected, grey otherwise)
and the gauges' dials (a semicircular scale from left over the top to right
with its numbers, and the needle's knob at the bottom centre).

  status_bitmaps.py folder"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bitmaps import Picture, WHITE, BLACK, RED, GREY, save_pictures  # noqa: E402

PAGE = (0xE6, 0xE6, 0xE6)
SELECTED = (0x40, 0xC0, 0x40)
UNSELECTED = (0xA0, 0xA0, 0xA0)

# A 3 by 5 pixel font of the digits and the letters the pictures need.
GLYPHS = {
    "0": ["111", "101", "101", "101", "111"], "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"], "3": ["111", "001", "111", "001", "111"],
    "4": ["101", "101", "111", "001", "001"], "5": ["111", "100", "111", "001", "111"],
    "6": ["111", "100", "111", "101", "111"], "7": ["111", "001", "010", "010", "010"],
    "8": ["111", "101", "111", "101", "111"], "9": ["111", "101", "111", "001", "111"],
    "P": ["111", "101", "111", "100", "100"], "T": ["111", "010", "010", "010", "010"],
    "C": ["111", "100", "100", "100", "111"],
}


def text(picture, left, top, string, colour, scale=1):
    for index, char in enumerate(string):
        for y, row in enumerate(GLYPHS[char]):
            for x, bit in enumerate(row):
                if bit == "1":
                    cx = left + (index * 4 + x) * scale
                    picture.box(cx, top + y * scale, cx + scale, top + (y + 1) * scale, colour)
    return picture


def status_button(label, selected):
    p = Picture(22, 22, SELECTED if selected else UNSELECTED).frame(BLACK)
    p.box(3, 12, 19, 20, RED)
    text(p, 11 - len(label) * 2, 14, label, WHITE)
    # The magnifier: a ring with a handle.
    p.disc(9, 7, 5, BLACK).disc(9, 7, 3, WHITE)
    for step in range(4):
        p.box(13 + step, 10 + step, 15 + step, 12 + step, BLACK)
    return p


def dial(low, high):
    """132 by 89, a little wider than the gauge's place (130 or 131 pixels),
    so that it covers all of it: the scale's arc around the knob at (65, 72),
    its numbers twice the glyphs' size, the end ones under the arc's ends and
    inside the place."""
    p = Picture(132, 89, PAGE)
    cx, cy, radius = 65, 72, 62
    for degrees in range(0, 181):
        angle = math.radians(degrees)
        x, y = cx - radius * math.cos(angle), cy - radius * math.sin(angle)
        p.box(int(x), int(y), int(x) + 2, int(y) + 2, BLACK)
    for tick in range(11):
        angle = math.radians(5 + tick * 17)
        inner = radius - (8 if tick % 5 == 0 else 4)
        for r in range(inner, radius):
            x, y = cx - r * math.cos(angle), cy - r * math.sin(angle)
            p.box(int(x), int(y), int(x) + 1, int(y) + 1, BLACK)

    def width(number):
        return len(str(number)) * 8 - 2

    middle = (low + high) // 2
    text(p, 1, 77, str(low), BLACK, 2)
    text(p, cx - width(middle) // 2, 20, str(middle), BLACK, 2)
    text(p, 129 - width(high), 77, str(high), BLACK, 2)
    return p.disc(cx, cy, 6, GREY).disc(cx, cy, 3, BLACK)


PICTURES = {
    183: lambda: status_button("1", True), 184: lambda: status_button("1", False),
    185: lambda: status_button("2", True), 186: lambda: status_button("2", False),
    187: lambda: status_button("P", True), 188: lambda: status_button("P", False),
    190: lambda: status_button("TC", True), 191: lambda: status_button("TC", False),
    193: lambda: dial(0, 40), 194: lambda: dial(500, 1000), 195: lambda: dial(0, 200), 215: lambda: dial(0, 300),
    234: lambda: dial(0, 1000), 265: lambda: dial(0, 1000), 266: lambda: dial(0, 950),
}


if __name__ == "__main__":
    save_pictures(PICTURES, sys.argv[1])
