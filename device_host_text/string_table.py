#!/usr/bin/env python3
"""Compiles a text table (one "id<TAB>text" a line) into the C++ source of a
text module: a sorted array of entries and the exported entry point."""
import sys

ESCAPES = {"n": "\n", "t": "\t", "\\": "\\", '"': '"'}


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


def read_table(path):
    table = {}
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            line = line.rstrip("\r\n")
            if not line or line.startswith("#"):
                continue
            where = f"{path}:{number}"
            ident, tab, text = line.partition("\t")
            if not tab or not ident.isdigit() or int(ident) > 0xFFFFFFFF:
                sys.exit(f"{where}: expected id<TAB>text")
            if int(ident) in table:
                sys.exit(f"{where}: id {ident} appears twice")
            table[int(ident)] = unescape(text, where)
    return table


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
    if len(sys.argv) != 3:
        sys.exit("usage: string_table.py strings.txt out.cpp")
    table = read_table(sys.argv[1])
    rows = "\n".join(f"    {{{ident}u, {c_literal(text)}}}," for ident, text in sorted(table.items()))
    source = f"""// Generated from {sys.argv[1]}; edit that file instead.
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
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        out.write(source)


main()
