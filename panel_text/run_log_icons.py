#!/usr/bin/env python3
"""Draws the run log's type icons, a flash-store picture of the panel: three
16 by 16 images side by side (information, error, warning) on white, which
the grid leaves transparent.

  run_log_icons.py output.bmp"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bitmaps import BLACK, BLUE, RED, WHITE, YELLOW, Picture  # noqa: E402

SIZE = 16


def information(p, left):
    return p.disc(left + 7, 7, 7, BLUE).box(left + 6, 3, left + 9, 5, WHITE).box(left + 6, 6, left + 9, 12, WHITE)


def error(p, left):
    p.disc(left + 7, 7, 7, RED)
    for step in range(3, 12):
        p.box(left + step, step, left + step + 2, step + 1, WHITE)
        p.box(left + 13 - step, step, left + 15 - step, step + 1, WHITE)
    return p


def warning(p, left):
    for y in range(1, 15):
        reach = (y * 7) // 14
        p.box(left + 7 - reach, y, left + 9 + reach, y + 1, YELLOW)
    return p.box(left + 7, 5, left + 9, 10, BLACK).box(left + 7, 11, left + 9, 13, BLACK)


def main():
    picture = Picture(3 * SIZE, SIZE, WHITE)
    for index, draw in enumerate((information, error, warning)):
        draw(picture, index * SIZE)
    os.makedirs(os.path.dirname(os.path.abspath(sys.argv[1])), exist_ok=True)
    picture.save(sys.argv[1])


if __name__ == "__main__":
    main()
