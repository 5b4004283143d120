#!/usr/bin/env python3
"""Draws FactorySetup's program icon (number 128): an instrument's name plate
on the panel's dark blue, as a 24-bit bitmap into a folder.

  icon.py folder"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "panel_text"))
from bitmaps import Picture, DARK, WHITE, BLACK, save_pictures  # noqa: E402

PICTURES = {
    128: lambda: Picture(32, 32, DARK).box(4, 9, 28, 23, WHITE).frame(BLACK)
    .box(7, 12, 9, 20, DARK).box(11, 12, 13, 20, DARK).box(13, 12, 16, 14, DARK).box(13, 18, 16, 20, DARK)
    .box(16, 14, 18, 18, DARK).box(20, 15, 25, 17, DARK),
}

if __name__ == "__main__":
    save_pictures(PICTURES, sys.argv[1])
