#!/usr/bin/env python3
"""Draws the pictures the panel reads from the flash store, laid out as the
flash store's "\\NAND_Flash\\qxctoc\\" folder holds them: the instrument
schematic's part pictures ("StateImages\\si_<part>_<state>.bmp", each at the
size the schematic places it) and the start-up picture
("splash_256_vurivarizadavud.bmp").

  flash_pictures.py folder"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bitmaps import Picture, WHITE, BLACK, BLUE, GREEN, RED, ORANGE, YELLOW, DARK  # noqa: E402

PIPE = (0x60, 0x60, 0x60)
LIQUID = (0x70, 0xB0, 0xF0)
ACID = (0xF0, 0xA0, 0x40)
PERSULFATE = (0xC0, 0x80, 0xE0)
GREYED = (0xC0, 0xC0, 0xC0)
GAS = (0x20, 0xA0, 0x30)
HOT = (0xE0, 0x50, 0x20)

# Part sizes, as the schematic places them.
SIZES = {"TNb": (45, 69), "NDIR": (123, 69), "EFC": (50, 69), "Intro": (44, 150), "Syringe": (50, 150),
         "Chamber": (48, 150), "Furnace": (48, 150)}


def blank(part):
    width, height = SIZES[part]
    return Picture(width, height, WHITE)


def arrow_right(p, left, y, length, colour=GAS):
    p.box(left, y - 1, left + length, y + 2, colour)
    return p.triangle(left + length - 2, y - 4, 9, colour)


def arrow_up(p, x, bottom, length, colour=GAS):
    p.box(x - 1, bottom - length, x + 2, bottom, colour)
    for row in range(5):
        p.box(x - row, bottom - length - 5 + row, x + row + 1, bottom - length - 4 + row, colour)
    return p


def arrow_down(p, x, top, length, colour=GAS):
    p.box(x - 1, top, x + 2, top + length, colour)
    for row in range(5):
        p.box(x - 4 + row, top + length + row, x + 5 - row, top + length + row + 1, colour)
    return p


def vessel(p, left, top, right, bottom, level, colour):
    """An open vessel filled to `level` (0 to 1) of its height."""
    p.box(left, top, left + 2, bottom, BLACK).box(right - 2, top, right, bottom, BLACK)
    p.box(left, bottom - 2, right, bottom, BLACK)
    fill = int((bottom - top - 4) * level)
    if fill > 0:
        p.box(left + 2, bottom - 2 - fill, right - 2, bottom - 2, colour)
    return p


def intro(layers):
    """A sample vial whose contents are stacked in colours, bottom first."""
    p = blank("Intro")
    vessel(p, 8, 40, 36, 140, 0, WHITE)
    height = 96 // max(len(layers), 1)
    for index, colour in enumerate(layers):
        bottom = 138 - index * height
        p.box(10, bottom - height, 34, bottom, colour)
    return p.box(21, 10, 24, 70, PIPE).box(21, 10, 44, 13, PIPE)


def intro_absent():
    p = blank("Intro").box(8, 40, 36, 140, GREYED)
    return p.box(8, 88, 36, 92, RED)


def syringe(level, flow_in=False, flow_out=False):
    p = blank("Syringe").box(0, 20, 50, 23, PIPE)
    vessel(p, 15, 30, 35, 140, level, LIQUID)
    p.box(17, 138 - int(106 * level) - 4, 33, 138 - int(106 * level), DARK)
    if flow_in:
        arrow_right(p, 0, 12, 18)
    if flow_out:
        arrow_right(p, 30, 12, 18)
    return p


def chamber(level, colour=LIQUID, greyed=False, flow=None, reacting=False):
    p = blank("Chamber").box(0, 20, 48, 23, PIPE)
    if greyed:
        p.box(8, 40, 40, 140, GREYED)
    else:
        vessel(p, 8, 40, 40, 140, level, colour)
    if reacting:
        for x, y in ((16, 110), (28, 96), (20, 80), (31, 120)):
            p.disc(x, y, 3, WHITE)
    if flow == "left":
        arrow_right(p, 0, 30, 20)
    elif flow == "to_left":
        p.box(0, 29, 20, 32, GAS).triangle(0, 26, 9, GAS)
    elif flow == "up":
        arrow_up(p, 24, 130, 90)
    elif flow == "down":
        arrow_down(p, 24, 45, 80)
    elif flow == "left_down":
        arrow_right(p, 0, 30, 16)
        arrow_down(p, 24, 45, 80)
    return p


def furnace(level, flow=None, absent=False):
    p = blank("Furnace")
    if absent:
        return p.box(10, 30, 38, 140, GREYED).box(10, 84, 38, 88, RED)
    p.box(8, 30, 40, 140, HOT).box(12, 34, 36, 136, WHITE)
    fill = int(100 * level)
    if fill:
        p.box(12, 136 - fill, 36, 136, ORANGE)
    if flow == "up":
        arrow_up(p, 24, 130, 90)
    elif flow == "down":
        arrow_down(p, 24, 40, 80)
    elif flow == "left":
        arrow_right(p, 0, 60, 22)
    return p


def efc(state):
    p = blank("EFC").box(0, 50, 50, 53, PIPE)
    if state == "absent":
        return p.box(10, 15, 40, 45, GREYED)
    return p.box(10, 15, 40, 45, BLUE if state == "present" else DARK).frame(BLACK)


def ndir(flows, tnb_flow=False):
    p = blank("NDIR").box(10, 20, 113, 50, DARK).box(14, 24, 109, 46, (0xD0, 0xE0, 0xF0)).frame(BLACK)
    if flows:
        arrow_right(p, 20, 35, 80)
    if tnb_flow:
        p.box(0, 58, 123, 61, GAS)
    return p


def tnb(state):
    p = blank("TNb")
    if state == "absent":
        return p.box(8, 15, 37, 55, GREYED)
    p.box(8, 15, 37, 55, PERSULFATE if state != "default" else DARK).frame(BLACK)
    if state == "flow":
        arrow_up(p, 22, 50, 25, WHITE)
    return p


PARTS = {
    "si_Intro_Default.bmp": lambda: intro([]),
    "si_Intro_NotPresent.bmp": intro_absent,
    "si_Intro_Sample.bmp": lambda: intro([LIQUID]),
    "si_Intro_Acid.bmp": lambda: intro([ACID]),
    "si_Intro_Rinse.bmp": lambda: intro([(0xD0, 0xF0, 0xFF)]),
    "si_Intro_Blank.bmp": lambda: intro([(0xF0, 0xF0, 0xF0)]),
    "si_Intro_AcidSample.bmp": lambda: intro([ACID, LIQUID]),
    "si_Intro_AcidPsulfateAcid.bmp": lambda: intro([ACID, PERSULFATE, ACID]),
    "si_Intro_AcidSampleAcid.bmp": lambda: intro([ACID, LIQUID, ACID]),
    "si_Intro_AcidPsulfateSampleAcid.bmp": lambda: intro([ACID, PERSULFATE, LIQUID, ACID]),
    "si_Syringe_Default.bmp": lambda: syringe(0),
    "si_Syringe_Aspirating_FromLeft.bmp": lambda: syringe(0.5, flow_in=True),
    "si_Syringe_Dispensing_ToRight.bmp": lambda: syringe(0.5, flow_out=True),
    "si_Syringe_AspiratingDispensing_LeftToRight.bmp": lambda: syringe(0.5, True, True),
    "si_Syringe_Aspirated_NoFlow.bmp": lambda: syringe(0.9),
    "si_Syringe_Dispensed_NoFlow.bmp": lambda: syringe(0.05),
    "si_Chamber_Default.bmp": lambda: chamber(0),
    "si_Chamber_Full_FlowFromLeft.bmp": lambda: chamber(0.8, flow="left"),
    "si_Chamber_Empty_NoFlow.bmp": lambda: chamber(0),
    "si_Chamber_Full_NoFlow.bmp": lambda: chamber(0.8),
    "si_Chamber_Full_NoFlow_React.bmp": lambda: chamber(0.8, colour=PERSULFATE, reacting=True),
    "si_Chamber_Full_FlowUp.bmp": lambda: chamber(0.8, flow="up"),
    "si_Chamber_Empty_FlowUp.bmp": lambda: chamber(0, flow="up"),
    "si_Chamber_Full_FlowToLeft.bmp": lambda: chamber(0.8, flow="to_left"),
    "si_Chamber_Half_FlowFromLeftToDown.bmp": lambda: chamber(0.45, flow="left_down"),
    "si_Chamber_Half_FlowDown.bmp": lambda: chamber(0.45, flow="down"),
    "si_Chamber_Empty_FlowDown.bmp": lambda: chamber(0, flow="down"),
    "si_Chamber_GreyedOut.bmp": lambda: chamber(0, greyed=True),
    "si_Chamber_GreyedOut_Flow.bmp": lambda: chamber(0, greyed=True, flow="up"),
    "si_Furnace_Default.bmp": lambda: furnace(0),
    "si_Furnace_Full_NoFlow.bmp": lambda: furnace(0.8),
    "si_Furnace_Full_FlowUp.bmp": lambda: furnace(0.8, "up"),
    "si_Furnace_Half_FlowDown.bmp": lambda: furnace(0.45, "down"),
    "si_Furnace_Empty_FlowDown.bmp": lambda: furnace(0, "down"),
    "si_Furnace_NotPresent.bmp": lambda: furnace(0, absent=True),
    "si_Furnace_Full_FlowFromLeft.bmp": lambda: furnace(0.8, "left"),
    "si_EFC_Default.bmp": lambda: efc("default"),
    "si_EFC_Present.bmp": lambda: efc("present"),
    "si_EFC_NotPresent.bmp": lambda: efc("absent"),
    "si_NDIR_Default.bmp": lambda: ndir(False),
    "si_NDIR_Flow.bmp": lambda: ndir(True),
    "si_NDIR_Flow_TNb_Flow.bmp": lambda: ndir(True, True),
    "si_TNb_Default.bmp": lambda: tnb("default"),
    "si_TNb_Present.bmp": lambda: tnb("present"),
    "si_TNb_Flow.bmp": lambda: tnb("flow"),
    "si_TNb_NotPresent.bmp": lambda: tnb("absent"),
}


def splash():
    """The start-up picture: the panel's blue with a light frame and a trace."""
    p = Picture(240, 160, DARK).frame(WHITE).box(20, 120, 220, 122, WHITE)
    heights = [0, 2, 6, 14, 26, 40, 52, 58, 52, 40, 26, 14, 6, 2, 0]
    for x in range(20, 220):
        top = 118 - heights[min(max((x - 90) // 4, 0), len(heights) - 1)]
        p.box(x, top, x + 1, top + 3, YELLOW)
    return p.box(24, 24, 60, 30, GREEN).box(24, 34, 52, 40, BLUE)


def main():
    folder = sys.argv[1]
    images = os.path.join(folder, "StateImages")
    os.makedirs(images, exist_ok=True)
    for name, draw in PARTS.items():
        draw().save(os.path.join(images, name))
    splash().save(os.path.join(folder, "splash_256_vurivarizadavud.bmp"))


if __name__ == "__main__":
    main()
