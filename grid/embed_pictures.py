"""Compiles the module's pictures (.bmp files) into a C++ table of bytes.

Usage: embed_pictures.py OUTPUT.cpp PICTURE.bmp...
Each picture is found by its file name without the ending ("icon_1_32").
"""
import os
import sys


def main(output, pictures):
    lines = ['// Made by embed_pictures.py from the module\'s pictures.',
             '#include "grid/grid_pictures.h"', '', 'namespace {', '']
    entries = []
    for index, path in enumerate(pictures):
        with open(path, 'rb') as picture:
            data = picture.read()
        name = os.path.splitext(os.path.basename(path))[0]
        lines.append('const std::uint8_t kPicture%d[] = {' % index)
        for start in range(0, len(data), 16):
            lines.append('    ' + ', '.join('0x%02X' % b for b in data[start:start + 16]) + ',')
        lines.append('};')
        entries.append('    {"%s", kPicture%d, sizeof(kPicture%d)},' % (name, index, index))
    lines += ['', '} // namespace', '', 'const GridPictureEntry kGridPictures[] = {'] + entries + ['};',
              'const std::size_t kGridPictureCount = %d;' % len(entries), '']
    with open(output, 'w') as out:
        out.write('\n'.join(lines))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2:])
