#!/usr/bin/env python3
"""Compiles the text tables of a module (files of "id<TAB>text" lines) into the
C++ source of a text module: a sorted array of entries and the exported entry
point. A number may stand in several files only with the same text."""
import sys

ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"'}


def unescape(text, where):
    out, i = [], 0
    while i < len(text):
        ch = text[i]
        if ch == "\\":
            if i + 1 >= len(text) or text[i + 1] not in ESCAPES:
                sys.exit(f"{where}: unknown escape in {text!r}")
            out.append(ESCAPES[text[i + 1]])
            i += 2
        else:
            out.append(ch)
            i += 1
    return "".join(out)


def read_table(path, table):
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            line = line.rstrip("\r\n")
            if not line or line.startswith("#"):
                continue
            where = f"{path}:{number}"
            ident, tab, text = line.partition("\t")
            if not tab or not ident.isdigit() or int(ident) > 0xFFFFFFFF:
                sys.exit(f"{where}: expected id<TAB>text")
            text = unescape(text, where)
            if table.get(int(ident), text) != text:
                sys.exit(f"{where}: id {ident} already has another text")
            table[int(ident)] = text


def c_literal(text):
    # Octal escapes for everything outside printable ASCII keep the bytes exact.
    out = []
    for byte in text.encode("utf-8"):
        if byte in (0x22, 0x5C) or byte < 0x20 or byte > 0x7E or byte == 0x3F:
            out.append(f"\\{byte:03o}")
        else:
            out.append(chr(byte))
    return '"' + "".join(out) + '"'


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: string_table.py out.cpp strings.txt...")
    table = {}
    for path in sys.argv[2:]:
        read_table(path, table)
    rows = "\n".join(f"    {{{ident}u, {c_literal(text)}}}," for ident, text in sorted(table.items()))
    source = f"""// Generated from the strings*.txt tables; edit those instead.
#include "shared_types/util/string_table_entry.h"

namespace {{
const StringTableEntry kTable[] = {{
{rows}
}};
}} // namespace

extern "C" __attribute__((visibility("default"))) const StringTableEntry* QxctocStringTable(std::size_t* count) {{
    *count = sizeof(kTable) / sizeof(kTable[0]);
    return kTable;
}}
"""
    with open(sys.argv[1], "w", encoding="utf-8") as out:
        out.write(source)


main()
