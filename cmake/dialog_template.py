#!/usr/bin/env python3
"""Compiles dialog templates (dialogs*.txt) into C++ source: a table of
templates sorted by id and the exported entry point. Lines hold fields
separated by tabs; texts take the escapes of the string tables:

  DIALOG   id  caption  x,y,cx,cy  styles  [font size,face  [ex-styles]]
  CONTROL  class  id  text  x,y,cx,cy  styles  [ex-styles]

A CONTROL belongs to the DIALOG above it. Styles are names of
platform/ui/styles.h or numbers, joined by "|". Lines starting with # are
comments."""
import re
import sys

ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"'}
CLASSES = {"BUTTON", "EDIT", "STATIC", "COMBOBOX", "LISTBOX", "SCROLLBAR", "MSCTLS_PROGRESS32", "SYSTABCONTROL32",
           "SYSLISTVIEW32"}


class TemplateError(Exception):
    pass


def read_styles(path):
    styles = {}
    pattern = re.compile(r"inline constexpr DWORD (\w+) = (\w+);")
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            found = pattern.match(line.strip())
            if found:
                value = found.group(2)
                styles[found.group(1)] = int(value, 0) if value[0].isdigit() else styles[value]
    return styles


def unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\":
            if i + 1 >= len(text) or text[i + 1] not in ESCAPES:
                raise TemplateError(f"unknown escape in {text!r}")
            out.append(ESCAPES[text[i + 1]])
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def number(text, low, high, what):
    try:
        value = int(text.strip(), 0)
    except ValueError:
        raise TemplateError(f"{what}: not a number: {text!r}") from None
    if not low <= value <= high:
        raise TemplateError(f"{what}: {value} out of range")
    return value


def rectangle(text):
    parts = text.split(",")
    if len(parts) != 4:
        raise TemplateError(f"rectangle needs x,y,cx,cy: {text!r}")
    return [number(part, -32768, 32767, "rectangle") for part in parts]


def style_bits(text, styles):
    bits = 0
    for name in text.split("|"):
        name = name.strip()
        if not name:
            raise TemplateError(f"empty style in {text!r}")
        if name[0].isdigit():
            bits |= number(name, 0, 0xFFFFFFFF, "style")
        elif name in styles:
            bits |= styles[name]
        else:
            raise TemplateError(f"unknown style {name}")
    return bits


def parse_dialog(fields, styles):
    if not 4 <= len(fields) <= 6:
        raise TemplateError("DIALOG needs id, caption, rectangle, styles [, font [, ex-styles]]")
    dialog = {
        "id": number(fields[0], 1, 0xFFFF, "dialog id"),
        "caption": unescape(fields[1]),
        "rect": rectangle(fields[2]),
        "style": style_bits(fields[3], styles),
        "font": (0, ""),
        "ex": style_bits(fields[5], styles) if len(fields) > 5 and fields[5] else 0,
        "controls": [],
    }
    if len(fields) > 4 and fields[4]:
        size, comma, face = fields[4].partition(",")
        if not comma or not face.strip():
            raise TemplateError(f"font needs size,face: {fields[4]!r}")
        dialog["font"] = (number(size, 1, 72, "font size"), face.strip())
    return dialog


def parse_control(fields, styles):
    if not 5 <= len(fields) <= 6:
        raise TemplateError("CONTROL needs class, id, text, rectangle, styles [, ex-styles]")
    kind = fields[0].strip().upper()
    if kind not in CLASSES:
        raise TemplateError(f"unknown control class {fields[0]!r}")
    return {
        "class": kind,
        "id": number(fields[1], -1, 0xFFFF, "control id"),
        "text": unescape(fields[2]),
        "rect": rectangle(fields[3]),
        "style": style_bits(fields[4], styles),
        "ex": style_bits(fields[5], styles) if len(fields) > 5 and fields[5] else 0,
    }


def read_templates(path, styles, dialogs):
    current = None
    with open(path, encoding="utf-8") as lines:
        for line_number, line in enumerate(lines, 1):
            line = line.rstrip("\r\n")
            if not line or line.startswith("#"):
                continue
            kind, _, rest = line.partition("\t")
            fields = rest.split("\t")
            try:
                if kind == "DIALOG":
                    current = parse_dialog(fields, styles)
                    if current["id"] in dialogs:
                        raise TemplateError(f"dialog id {current['id']} defined twice")
                    dialogs[current["id"]] = current
                elif kind == "CONTROL":
                    if current is None:
                        raise TemplateError("CONTROL before any DIALOG")
                    current["controls"].append(parse_control(fields, styles))
                else:
                    raise TemplateError(f"unknown line kind {kind!r}")
            except TemplateError as error:
                sys.exit(f"{path}:{line_number}: {error}")


def c_literal(text):
    out = []
    for byte in text.encode("utf-8"):
        if byte in (0x22, 0x5C, 0x3F) or byte < 0x20 or byte > 0x7E:
            out.append(f"\\{byte:03o}")
        else:
            out.append(chr(byte))
    return '"' + "".join(out) + '"'


def source(dialogs):
    parts = []
    rows = []
    for ident, dialog in sorted(dialogs.items()):
        name = f"kControls{ident}"
        controls = [
            f"    {{{c_literal(c['class'])}, {c['id']}, {c_literal(c['text'])}, "
            f"{', '.join(str(v) for v in c['rect'])}, 0x{c['style']:08X}u, 0x{c['ex']:08X}u}},"
            for c in dialog["controls"]
        ]
        if controls:
            parts.append(f"const DialogControlTemplate {name}[] = {{\n" + "\n".join(controls) + "\n};")
        pointer = name if controls else "nullptr"
        size, face = dialog["font"]
        rows.append(
            f"    {{{ident}u, {c_literal(dialog['caption'])}, {', '.join(str(v) for v in dialog['rect'])}, "
            f"0x{dialog['style']:08X}u, 0x{dialog['ex']:08X}u, {size}, {c_literal(face)}, {pointer}, "
            f"{len(controls)}}},"
        )
    body = "\n".join(parts)
    table = "\n".join(rows)
    return f"""// Generated from the dialogs*.txt templates; edit those instead.
#include "platform/ui/dialog_template.h"

namespace {{
{body}
const DialogTemplate kDialogs[] = {{
{table}
}};
}} // namespace

extern "C" __attribute__((visibility("default"))) const DialogTemplate* QxctocDialogTable(std::size_t* count) {{
    *count = sizeof(kDialogs) / sizeof(kDialogs[0]);
    return kDialogs;
}}
"""


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: dialog_template.py styles.h out.cpp dialogs.txt...")
    styles = read_styles(sys.argv[1])
    dialogs = {}
    for path in sys.argv[3:]:
        read_templates(path, styles, dialogs)
    if not dialogs:
        sys.exit("no dialog templates")
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        out.write(source(dialogs))


main()
