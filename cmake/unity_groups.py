#!/usr/bin/env python3
"""Splits a target's sources into unity batches in which they cannot clash.

Sources keep helpers, constants and test fixtures to themselves (anonymous
namespaces, static functions, namespace-scope constants, macros). In one batch
two sources may neither declare the same name (a redefinition, or an ambiguity
once a "using namespace" brings a header's name in), nor may one call, by
unqualified name, a function that another keeps to itself: the batch-mate's
helper could win the overload and silently change the call. Likewise no
source shares a batch with one that names a macro it defines. The names come
from a plain scan of each source's namespace scope and of the headers whose
namespaces it uses; no compiler is needed. Sources go, in order, to the first
batch they fit. It prints one "group|source" line per source, for CMake.

    unity_groups.py BATCH_SIZE PREFIX SOURCE...    (BATCH_SIZE 0: no limit)
"""
import os
import re
import sys

TOKEN = re.compile(
    r"""
    (?P<skip>\s+|//[^\n]*|/\*.*?\*/)
  | (?P<directive>^[ \t]*\#(?:[^\n\\]|\\.)*)
  | (?P<raw>(?:u8|[uUL])?R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)")
  | (?P<string>(?:u8|[uUL])?"(?:[^"\\\n]|\\.)*")
  | (?P<char>(?:u8|[uUL])?'(?:[^'\\\n]|\\.)+')
  | (?P<number>\.?[0-9](?:[0-9A-Za-z_.]|'[0-9A-Za-z]|[eEpP][+-])*)
  | (?P<name>[A-Za-z_][A-Za-z_0-9]*)
  | (?P<scope>::)
  | (?P<punct>.)
    """,
    re.VERBOSE | re.DOTALL | re.MULTILINE,
)
DEFINE = re.compile(r"^[ \t]*#[ \t]*define[ \t]+([A-Za-z_][A-Za-z_0-9]*)", re.MULTILINE)
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]+"([^"]+)"', re.MULTILINE)
OPEN = {"(": ")", "[": "]", "{": "}"}
TYPE_KEYS = {"class", "struct", "union", "enum"}
# Words that may stand after a declarator and so hide the declared name.
TRAILING = {"const", "constexpr", "noexcept", "override", "final", "volatile"}


def tokens(text):
    """The text's tokens, without comments, whitespace and directives."""
    for match in TOKEN.finditer(text):
        kind = match.lastgroup
        if kind not in ("skip", "directive"):
            value = match.group(kind)
            yield ("lit", value) if kind in ("raw", "string", "char", "number") else (kind, value)


def skip_group(toks, at):
    """The index after the bracketed group that opens at `at`."""
    depth = 0
    for index in range(at, len(toks)):
        kind, value = toks[index]
        if kind == "punct" and value in OPEN:
            depth += 1
        elif kind == "punct" and value in OPEN.values():
            depth -= 1
            if depth == 0:
                return index + 1
    return len(toks)


def joined(decl):
    return "".join(value for _, value in decl).lstrip(":")


def declared_name(decl):
    """The name a namespace-scope declaration introduces, if any: a definition
    by its name alone; an alias or a using-declaration as "name=what", since
    these may be repeated where they name the same thing."""
    words = [value for kind, value in decl if kind == "name"]
    if not words or words[0] in ("static_assert", "friend"):
        return None
    if words[0] == "namespace":  # an alias
        return words[1] if len(words) > 1 else None
    if words[0] == "using":
        if words[1:2] == ["namespace"]:
            return None
        if ("punct", "=") in decl:
            equals = decl.index(("punct", "="))
            return decl[equals - 1][1] + "=" + joined(decl[equals + 1:])
        return decl[-1][1] + "=" + joined(decl[1:])
    # Drop template parameter lists so that their names do not count.
    plain, depth = [], 0
    for kind, value in decl:
        if value == "<":
            depth += 1
        elif value == ">" and depth:
            depth -= 1
        elif depth == 0:
            plain.append((kind, value))
    for index, (kind, value) in enumerate(plain):
        if kind == "name" and value in TYPE_KEYS:
            # The name comes before a base clause or an underlying type: an
            # "enum : UINT { }" declares its enumerators alone.
            for k, v in plain[index + 1:]:
                if k == "punct" and v == ":":
                    return None
                if k == "name" and v not in ("class", "struct"):
                    return v
            return None
    # The declarator ends at its parameters, subscript or initializer.
    end = len(plain)
    for index, (kind, value) in enumerate(plain):
        named = any(k == "name" for k, _ in plain[:index])
        if value in ("(", "=") or (value == "[" and named) or kind == "body":
            end = index
            break
    for index in range(end - 1, -1, -1):
        kind, value = plain[index]
        if kind == "name" and value not in TRAILING:
            qualified = index > 0 and plain[index - 1][0] == "scope"
            return None if qualified or value == "operator" else value
    return None


def declarators(decl):
    """A declaration's declarators, one list each: "constexpr int a = 1, b = 2"
    declares b too. Commas inside template arguments do not split."""
    words = [value for kind, value in decl if kind == "name"]
    if not words or words[0] in ("using", "namespace", "template", "static_assert", "friend"):
        return [decl]
    parts, part, depth = [], [], 0
    for kind, value in decl:
        if value == "<":
            depth += 1
        elif value == ">" and depth:
            depth -= 1
        if kind == "punct" and value == "," and depth == 0:
            parts.append(part)
            part = []
        else:
            part.append((kind, value))
    return parts + [part]


def enumerators(toks, at):
    """The names of an unscoped enumeration whose body opens at `at`."""
    names, depth, expect = set(), 0, True
    for kind, value in toks[at + 1:skip_group(toks, at) - 1]:
        if kind == "punct" and value in OPEN:
            depth += 1
        elif kind == "punct" and value in OPEN.values():
            depth -= 1
        elif depth == 0 and value == ",":
            expect = True
        elif depth == 0 and expect and kind == "name":
            names.add(value)
            expect = False
    return names


class Scan:
    """What a text declares at namespace scope: `names` as (namespace, name)
    pairs, macros under namespace "#"; `local`, the names it keeps to itself
    (an anonymous namespace's, static ones); `used`, the namespaces of its
    using-directives; `calls`, the names it calls unqualified."""

    def __init__(self, text):
        self.names = {("#", name) for name in DEFINE.findall(text)}
        self.local, self.used, self.calls = set(), [], set()
        self.spaces = []
        toks = list(tokens(text))
        for index in range(len(toks) - 1):
            before = toks[index - 1][1] if index else ""
            called = toks[index][0] == "name" and toks[index + 1][1] == "("
            if called and before not in (".", "->", "::", "~"):
                self.calls.add(toks[index][1])
        self.scan(toks)

    def declare(self, decl):
        static = "static" in [v for k, v in decl if k == "name"]
        for part in declarators(decl):
            name = declared_name(part)
            if name:
                space = "::".join(self.spaces)
                self.names.add((space, name))
                file_local = "" in self.spaces or static
                if file_local and "=" not in name:
                    self.local.add(name)

    def scan(self, toks):
        at, decl = 0, []
        while at < len(toks):
            kind, value = toks[at]
            is_punct = kind == "punct"
            if not decl and kind == "name" and value.isupper() and toks[at + 1:at + 2] == [("punct", "(")]:
                # TEST(...) { }, a registration macro: a body may follow.
                at = skip_group(toks, at + 1)
                if toks[at:at + 1] == [("punct", "{")]:
                    at = skip_group(toks, at)
            elif decl and (decl[-1] == ("name", "operator") or decl[-1][0] == "op") and is_punct \
                    and (value != "(" or decl[-1] == ("name", "operator")):
                decl.append(("op", value))  # operator==, operator<<, operator()
                at += 1
            elif is_punct and value == ";":
                words = [v for k, v in decl if k == "name"]
                if words[:2] == ["using", "namespace"]:
                    self.used.append(joined(decl[2:]))
                self.declare(decl)
                decl, at = [], at + 1
            elif is_punct and value == "{":
                words = [v for k, v in decl if k == "name"]
                if "namespace" in words:  # a namespace's body is namespace scope too
                    self.spaces.append(joined(decl[decl.index(("name", "namespace")) + 1:]))
                    decl, at = [], at + 1
                elif words == ["extern"]:  # extern "C" { }
                    self.spaces.append("extern")
                    decl, at = [], at + 1
                elif ("punct", "=") in decl or ("punct", "(") not in decl:
                    # An initializer or a class body: the declaration goes on to ";".
                    if "enum" in words and not {"class", "struct"} & set(words):
                        for name in enumerators(toks, at):
                            self.declare([("name", name)])
                    decl.append(("body", "{}"))
                    at = skip_group(toks, at)
                else:
                    self.declare(decl)  # a function's body ends its definition
                    decl, at = [], skip_group(toks, at)
            elif is_punct and value == "}":
                self.spaces = self.spaces[:-1]  # the end of a namespace
                decl, at = [], at + 1
            elif is_punct and value in ("(", "["):
                decl += [(kind, value), ("punct", OPEN[value])]
                at = skip_group(toks, at)
            else:
                decl.append((kind, value))
                at += 1


def read(path):
    with open(path, encoding="utf-8", errors="replace") as file:
        return file.read()


def included(source, text):
    """The project headers a source includes by quoted path."""
    headers = []
    for path in INCLUDE.findall(text):
        folder = os.path.dirname(os.path.abspath(source))
        while not os.path.isfile(os.path.join(folder, path)) and os.path.dirname(folder) != folder:
            folder = os.path.dirname(folder)
        if os.path.isfile(os.path.join(folder, path)):
            headers.append(os.path.join(folder, path))
    return headers


SCANS = {}


def scanned(header):
    """A header's scan and its own project includes, once per run."""
    if header not in SCANS:
        text = read(header)
        SCANS[header] = (Scan(text), included(header, text))
    return SCANS[header][0]


def reachable(source, text):
    """Every project header a source includes, directly or through others."""
    seen, todo = [], included(source, text)
    while todo:
        header = todo.pop()
        if header not in seen:
            seen.append(header)
            scanned(header)
            todo.extend(SCANS[header][1])
    return seen


class Source:
    """A source as a batch sees it: the names it declares (those a file-scope
    "using namespace" brings from its headers as "name=namespace::name"), the
    functions it keeps to itself, the names it calls unqualified, its macros
    and the words it uses."""

    def __init__(self, path):
        self.path = path
        text = read(path)
        scan = Scan(text)
        self.names = {name for _, name in scan.names}
        self.plain = {name.split("=", 1)[0] for name in self.names}
        self.local = scan.local
        self.calls = scan.calls - self.plain
        self.macros = {name for space, name in scan.names if space == "#"}
        self.words = {value for kind, value in tokens(text) if kind == "name"} - self.macros
        used = {space for space in scan.used if space != "std" and not space.startswith("std::")}
        if used:
            headers = reachable(path, text)
            # A used namespace may itself use others (a test fixture's ids):
            # their names come in too.
            grown = True
            while grown:
                grown = False
                for header in headers:
                    header_scan = scanned(header)
                    if {space for space, _ in header_scan.names} & used:
                        more = {s for s in header_scan.used if s != "std" and not s.startswith("std::")}
                        grown |= not more <= used
                        used |= more
            for header in headers:
                for space, name in scanned(header).names:
                    if space in used and "=" not in name:
                        self.names.add(f"{name}={space}::{name}")


class Batch:
    def __init__(self):
        self.sources, self.names = [], {}
        self.local, self.calls, self.macros, self.words = set(), set(), set(), set()

    def admits(self, source, batch_size):
        if 0 < batch_size <= len(self.sources):
            return False
        if source.local & self.calls or self.local & source.calls:
            return False
        if source.macros & self.words or self.macros & source.words:
            return False  # a macro would rewrite a batch-mate's code
        for name in source.names:
            plain = name.split("=", 1)[0]
            # The same name twice, unless both name the same thing.
            if plain in self.names and (name == plain or self.names[plain] != {name}):
                return False
        return True

    def add(self, source):
        self.sources.append(source.path)
        self.local |= source.local
        self.calls |= source.calls
        self.macros |= source.macros
        self.words |= source.words
        for name in source.names:
            self.names.setdefault(name.split("=", 1)[0], set()).add(name)


def group(paths, batch_size):
    batches = []
    for source in map(Source, paths):
        batch = next((b for b in batches if b.admits(source, batch_size)), None)
        if batch is None:
            batch = Batch()
            batches.append(batch)
        batch.add(source)
    return batches


def main():
    batch_size, prefix, paths = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    for number, batch in enumerate(group(paths, batch_size)):
        for path in batch.sources:
            print(f"{prefix}{number}|{path}")


if __name__ == "__main__":
    main()
