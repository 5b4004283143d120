#!/usr/bin/env python3
"""Prints the test sources that can hold a test a GoogleTest filter selects,
and those that hold no test at all (fixtures, helpers), one a line.

Usage: sources_for_filter.py FILTER SOURCE...

Only positive patterns ("A*:*B*") are understood; a filter with a negative
part keeps every source. A parameterised or typed test's full name carries a
prefix or a type index that the source does not show: such a source is kept.
"""
import fnmatch
import re
import sys

TEST = re.compile(r"^\s*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\s*\(\s*(\w+)\s*,\s*(\w+)\s*\)", re.M)


def kept(source, patterns):
    with open(source, encoding="utf-8") as file:
        tests = TEST.findall(file.read())
    if not tests:
        return True
    for macro, suite, name in tests:
        if macro != "TEST" and macro != "TEST_F":
            return True
        if any(fnmatch.fnmatchcase(f"{suite}.{name}", pattern) for pattern in patterns):
            return True
    return False


def main():
    test_filter, sources = sys.argv[1], sys.argv[2:]
    patterns = test_filter.split(":")
    for source in sources:
        if "-" in test_filter or kept(source, patterns):
            print(source)


if __name__ == "__main__":
    main()
