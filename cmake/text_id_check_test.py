#!/usr/bin/env python3
"""Deletes texts from a copy of a module's tables and expects the text-id
check to name each of them: texts the code reaches only in ways the check
could overlook (a first number plus a variable, a member object's method,
the shared records of one build). A range removed from the copy of the
list of ranges must be missed as well, by the base the code adds to.

usage: text_id_check_test.py --delete N... [--unlist FIRST...] -- ARGUMENTS OF text_id_check.py
"""
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    split = sys.argv.index("--")
    options = sys.argv[1:split]
    unlisted = set(options[options.index("--unlist") + 1:]) if "--unlist" in options else set()
    deleted = set(options[options.index("--delete") + 1:]) - unlisted - {"--unlist"}
    arguments = sys.argv[split + 1:]
    root = arguments[arguments.index("--root") + 1]
    module = arguments.index("--module") + 1
    with tempfile.TemporaryDirectory() as copy:
        folder = os.path.join(root, arguments[module])
        for name in os.listdir(folder):
            if name.endswith(".txt"):
                shutil.copy(os.path.join(folder, name), copy)
        left = deleted | unlisted
        for name in os.listdir(copy):
            with open(os.path.join(copy, name), encoding="utf-8") as file:
                lines = file.readlines()
            kept = [line for line in lines if line.partition("\t")[0] not in deleted and not (
                name == "text_ranges.txt" and line.split(" ")[0] in unlisted)]
            left -= {line.split(" ")[0].partition("\t")[0] for line in lines if line not in kept}
            with open(os.path.join(copy, name), "w", encoding="utf-8") as file:
                file.writelines(kept)
        if left:
            print(f"not in the tables to begin with: {sorted(left)}")
            return 1
        arguments[module] = copy
        check = os.path.join(os.path.dirname(os.path.abspath(__file__)), "text_id_check.py")
        run = subprocess.run([sys.executable, check] + arguments, capture_output=True, text=True)
    print(run.stdout, run.stderr)
    unnamed = sorted([n for n in deleted if f"text {n} is not in the tables" not in run.stdout] +
                     [n for n in unlisted if f"text {n} is a base" not in run.stdout])
    if run.returncode != 1 or unnamed:
        print(f"the check passed over the deleted texts {unnamed} (exit {run.returncode})")
        return 1
    return 0


sys.exit(main())
