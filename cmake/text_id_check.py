#!/usr/bin/env python3
"""Fails when a program's code asks its text module for a number that the
module's tables (files of "id<TAB>text" lines) do not hold: such a text loads
as an empty string, and a state shows an empty line, a prompt an empty box.

The numbers come from the code itself, not from a list. A function whose
number parameter reaches the loader (TOCGenUtil::LoadStringW), directly or
through another such function, a member or a field of a record, is a text
function; every number given to it, through a constant, a table, a ternary,
a record's initializer or a function that returns it, is a text the module
must hold. An offset added on the way ("id + 1", the long text after the
short one) is added to the numbers too. A number added that is known only
at run time ("first + i") makes the number a base: how far its range goes
is listed by hand in the module's text_ranges.txt, and every base found must
lie in a listed range, every listed range hold a base, and every number of a
range be in the tables.

The files are read as the build compiles them: the branches of
`#ifdef NAME` that the --define macros leave out are skipped.

usage: text_id_check.py --root DIR --module TEXT_FOLDER --sources FOLDER... [--define MACRO...] [--trace N,...]
"""
import argparse
import gc
import os
import re
import sys
from collections import defaultdict

# A token after what the check skips (blanks, comments, includes).
TOKEN = re.compile(
    r"""(?:\s++|//[^\n]*+|/\*.*?\*/|\#[ \t]*include[^\n]*+)*+
      (?: ((?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
        | ((?:u|U|L)?'(?:\\.|[^'\\\n])*')
        | (0[xX][0-9a-fA-F]+[uUlL]*|\d+(?:\.\d*)?(?:[eE][-+]?\d+)?[uUlLfF]*)
        | ([A-Za-z_]\w*)
        | (::|->|<<=|>>=|<<|>>|<=|>=|==|!=|&&|\|\||\+\+|--|\.\.\.|[^\s]))""",
    re.S | re.X)
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)
CONDITION = re.compile(r"^[ \t]*#[ \t]*(ifdef|ifndef|if|elif|else|endif)\b[ \t]*(\w*)")
KINDS = {1: "str", 2: "chr", 3: "num", 4: "id", 5: "op"}
DECIMAL = re.compile(r"^(\d+)[uUlL]*$")
KEYWORDS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "alignof", "decltype", "static_assert",
            "static_cast", "reinterpret_cast", "const_cast", "dynamic_cast", "noexcept", "throw", "new", "delete",
            "defined", "case", "operator", "template", "typename", "using", "else", "do"}
QUALIFIERS = {"const", "override", "final", "noexcept", "mutable", "volatile"}
# The types a text number travels in.
NUMBER_TYPES = {"UINT", "int", "DWORD", "unsigned", "WORD", "long", "short", "size_t", "uint32_t", "int32_t",
                "UINT_PTR", "LONG", "ULONG", "initializer_list", "array", "span", "vector"}
CASTS = {"static_cast", "UINT", "int", "DWORD", "unsigned"}
# Added to an offset on the way from `base + n`, where n is known only at run
# time: the number found is then the base of a range, not a text.
RANGED = 1 << 32
LOADER = "LoadStringW"
# Where a text module lists how far each `base + n` goes.
RANGES = "text_ranges.txt"
OPEN = {"(": ")", "{": "}", "[": "]"}
CLOSE = {")", "}", "]"}


def preprocess(text, defines):
    """The text with the branches of `#ifdef NAME` / `#ifndef NAME` that the
    build leaves out blanked (their lines kept, for the places). A branch of
    another condition is kept: the check then sees both."""
    lines, stack = text.split("\n"), []  # per group: (known, taken)
    for n, line in enumerate(lines):
        match = CONDITION.match(line)
        if match:
            kind, name = match.groups()
            if kind in ("ifdef", "ifndef"):
                stack.append((True, (name in defines) == (kind == "ifdef")))
            elif kind == "if":
                stack.append((False, True))
            elif kind == "else" and stack and stack[-1][0]:
                stack[-1] = (True, not stack[-1][1])
            elif kind == "endif" and stack:
                stack.pop()
            lines[n] = ""
        elif not all(taken for _, taken in stack):
            lines[n] = ""
    return "\n".join(lines)


class Token:
    __slots__ = ("kind", "text", "offset", "close", "index")

    def __init__(self, kind, text, offset, index):
        self.kind, self.text, self.offset, self.close, self.index = kind, text, offset, None, index


def tokenize(text):
    tokens, stack = [], []
    for match in TOKEN.finditer(text):
        group = match.lastindex
        if group is None:
            continue
        token = Token(KINDS[group], match.group(group), match.start(group), len(tokens))
        if group == 5:
            if token.text in OPEN:
                stack.append(token)
            elif token.text in CLOSE and stack:
                stack.pop().close = len(tokens)
        tokens.append(token)
    for token in stack:
        token.close = len(tokens) - 1
    return tokens


def split_top(tokens, separator=","):
    """Splits a token list at the separators outside brackets."""
    parts, part, depth = [], [], 0
    for token in tokens:
        if token.text in OPEN:
            depth += 1
        elif token.text in CLOSE:
            depth -= 1
        if token.text == separator and depth == 0:
            parts.append(part)
            part = []
        else:
            part.append(token)
    if part or parts:
        parts.append(part)
    return parts


def ternary(tokens):
    """The two results of `c ? a : b` (the condition gives no number), or
    None for another expression."""
    depth, question, nested = 0, None, 0
    for i, token in enumerate(tokens):
        if token.text in OPEN:
            depth += 1
        elif token.text in CLOSE:
            depth -= 1
        elif depth == 0 and token.text == "?":
            if question is None:
                question = i
            else:
                nested += 1
        elif depth == 0 and token.text == ":" and question is not None:
            if nested == 0:
                return [tokens[question + 1:i], tokens[i + 1:]]
            nested -= 1
    return None


def encloses(tokens):
    """Whether tokens[0] opens a bracket that tokens[-1] closes."""
    return tokens[0].text in OPEN and tokens[0].close == tokens[-1].index


def decimal(token):
    match = DECIMAL.match(token.text) if token.kind == "num" else None
    return int(match.group(1)) if match else None


class Param:
    def __init__(self, tokens):
        head = split_top(tokens, "=")[0] if tokens else []
        names = [t.text for t in head if t.kind == "id"]
        self.name = names[-1] if len(names) > 1 else None
        self.number = any(name in NUMBER_TYPES for name in names[:-1])
        self.optional = len(split_top(tokens, "=")) > 1
        self.variadic = any(t.text == "..." for t in tokens)


class Function:
    """A function definition: its name, class, parameters and body."""

    def __init__(self, source, name, owner, params, start, end, inits):
        self.source, self.name, self.owner, self.start, self.end, self.inits = (source, name, owner, start, end,
                                                                                inits)
        self.params = [p for p in params if p.name or p.number or p.variadic or not p.optional] if params else []
        self.names = [p.name for p in self.params]
        variadic = any(p.variadic for p in self.params)
        self.most = 1000 if variadic else len(self.params)
        self.least = len([p for p in self.params if not p.optional and not p.variadic])
        self.local = False

    def place(self):
        return self.source.place(self.start)


class Source:
    """One file: its tokens, function definitions, records and where each
    name stands."""

    def __init__(self, path, defines=frozenset()):
        self.name = os.path.relpath(path)
        self.path = os.path.abspath(path)
        self.stem = os.path.splitext(self.path)[0]
        with open(path, encoding="utf-8", errors="replace") as file:
            self.text = preprocess(file.read(), defines)
        self.tokens = tokenize(self.text)
        self.includes = INCLUDE.findall(self.text)
        self.where = defaultdict(list)
        for token in self.tokens:
            if token.kind == "id":
                self.where[token.text].append(token.index)
        self.functions = []
        self.structs = {}
        self.classes = []  # (name, start, end) of each class body
        self.bases = {}  # class -> the names in its base list
        self._find_structs()
        self._find_functions()
        self.function_at = [None] * len(self.tokens)
        # Each token's innermost function, from its parameters (which its
        # member initializers see) to its end.
        for function in sorted(self.functions, key=lambda f: f.start):
            for i in range(function.head, function.end + 1):
                self.function_at[i] = function

    def place(self, i):
        return f"{self.name}:{self.text.count(chr(10), 0, self.tokens[i].offset) + 1}"

    def owner_at(self, i):
        best = None
        for name, start, end in self.classes:
            if start < i < end and (best is None or start > best[1]):
                best = (name, start)
        return best[0] if best else None

    def _skip_name(self, j):
        tokens = self.tokens
        while j < len(tokens):
            if tokens[j].text == "::" or (tokens[j].kind == "id" and tokens[j - 1].text == "::"):
                j += 1
            elif tokens[j].text == "<":
                depth = 0
                while j < len(tokens):
                    depth += tokens[j].text == "<"
                    depth -= tokens[j].text == ">"
                    j += 1
                    if depth <= 0:
                        break
            else:
                break
        return j

    def _find_functions(self):
        tokens = self.tokens
        i = 1
        while i < len(tokens):
            if tokens[i].text != "(" or tokens[i - 1].kind != "id" or tokens[i - 1].text in KEYWORDS:
                i += 1
                continue
            close = tokens[i].close
            j = close + 1
            while j < len(tokens) and tokens[j].text in QUALIFIERS:
                j = tokens[j + 1].close + 1 if tokens[j].text == "noexcept" and tokens[j + 1].text == "(" else j + 1
            if j < len(tokens) and tokens[j].text == "->":
                while j < len(tokens) and tokens[j].text not in ("{", ";"):
                    j += 1
            inits = []
            if j + 1 < len(tokens) and tokens[j].text == ":" and tokens[j + 1].kind == "id":
                j += 1
                while j < len(tokens) and tokens[j].kind == "id":
                    name_end = self._skip_name(j + 1)
                    name = tokens[name_end - 1].text if tokens[name_end - 1].kind == "id" else tokens[j].text
                    j = name_end
                    if j >= len(tokens) or tokens[j].text not in ("(", "{"):
                        break
                    inits.append((name, tokens[j + 1:tokens[j].close], j))
                    j = tokens[j].close + 1
                    if j < len(tokens) and tokens[j].text == ",":
                        j += 1
            if j < len(tokens) and tokens[j].text == "{":
                name = tokens[i - 1].text
                head = i - 3 if i >= 3 and tokens[i - 2].text == "::" else i - 1
                returns_number = any(t.text in NUMBER_TYPES for t in tokens[max(0, head - 3):head])
                owner = tokens[i - 3].text if i >= 3 and tokens[i - 2].text == "::" else self.owner_at(i)
                params = [Param(p) for p in split_top(tokens[i + 1:close])]
                self.functions.append(Function(self, name, owner, params, j, tokens[j].close, inits))
                self.functions[-1].returns_number = returns_number
                self.functions[-1].head = i
                i = j + 1
                continue
            i += 1

    def _find_structs(self):
        tokens = self.tokens
        for i in range(len(tokens) - 2):
            if tokens[i].text not in ("struct", "class") or tokens[i + 1].kind != "id":
                continue
            j = i + 2
            while j < len(tokens) and tokens[j].text not in ("{", ";", "(", ")", ">", ",", "="):
                j += 1
            if j >= len(tokens) or tokens[j].text != "{":
                continue
            self.classes.append((tokens[i + 1].text, j, tokens[j].close))
            self.bases[tokens[i + 1].text] = {t.text for t in tokens[i + 2:j] if t.kind == "id"}
            fields = []
            for statement in split_top(tokens[j + 1:tokens[j].close], ";"):
                words = [s for s in statement if s.text not in ("public", "private", "protected")]
                while words and words[0].text == ":":
                    words = words[1:]
                if not words or words[0].text in ("static", "using", "friend", "typedef", "enum", "struct",
                                                  "class", "virtual", "explicit", "template", "inline"):
                    continue
                head = split_top(words, "=")[0]
                if any(s.text in ("(", "{", "~", "operator") for s in head):
                    continue
                array = any(s.text == "[" for s in head)
                if array:
                    head = head[:[s.text for s in head].index("[")]
                names = [s.text for s in head if s.kind == "id"]
                if len(names) >= 2:
                    fields.append((names[-1], names[-2], array))
            self.structs.setdefault(tokens[i + 1].text, fields)


class Checker:
    def __init__(self, root, sources, trace):
        self.root = root
        self.sources = sources
        self.by_path = {source.path: source for source in sources}
        self.include_cache = {}
        self.trace = trace
        # Text functions -> parameter index -> offsets.
        self.sinks = defaultdict(lambda: defaultdict(set))
        # Members and record fields that hold a text number -> offsets, and
        # the files (by stem) whose code fills them.
        self.fields = defaultdict(set)
        self.field_homes = defaultdict(set)
        # Records -> their fields that hold a text number.
        self.text_fields = defaultdict(set)
        # Functions that return a text number -> offsets.
        self.returners = defaultdict(set)
        self.found = defaultdict(set)
        # The bases of `base + n` -> where they are.
        self.bases = defaultdict(set)
        self.why = ""
        self.collect = False
        self.functions = defaultdict(list)
        self.definition_cache = {}
        for source in sources:
            for function in source.functions:
                self.functions[function.name].append(function)
        # Each class and the classes derived from it, for unqualified calls
        # of its member functions.
        self.family = defaultdict(set)
        bases = {}
        for source in sources:
            bases.update(source.bases)
        for name in bases:
            ancestors, todo = set(), [name]
            while todo:
                for base in bases.get(todo.pop(), ()):
                    if base not in ancestors:
                        ancestors.add(base)
                        todo.append(base)
            for ancestor in ancestors | {name}:
                self.family[ancestor].add(name)
        # A free function of a .cpp that no header it sees declares is its own.
        for functions in self.functions.values():
            for function in functions:
                source = function.source
                function.local = (function.owner is None and source.path.endswith(".cpp") and not any(
                    function.name in header.where for header in self.included(source)))

    def mark(self, target, offsets, what):
        new = set(offsets) - target
        target |= new
        if new and self.trace:
            print("text function or field:", what, sorted(new), self.why)
        return bool(new)

    def number(self, source, token, offsets):
        value = decimal(token)
        for offset in offsets:
            if offset >= RANGED // 2:
                if self.collect and value + offset - RANGED > 0:
                    self.bases[value + offset - RANGED].add(source.place(token.index))
            elif self.collect and value + offset > 0:
                self.found[value + offset].add(source.place(token.index))
            if str(value + offset) in self.trace:
                print(f"text {value + offset}: {source.place(token.index)}, {self.why}")
        return False

    def expression(self, source, tokens, offsets, seen=frozenset(), shallow=False):
        """Follows one expression that gives a text number. A shallow one
        (what a record's field is given) follows numbers and constants only."""
        if not tokens:
            return False
        branches = ternary(tokens)
        if branches:
            return any([self.expression(source, b, offsets, seen, shallow) for b in branches])
        if tokens[0].text in ("*", "&"):
            return self.expression(source, tokens[1:], offsets, seen, shallow)
        if tokens[0].text == "(" and encloses(tokens):
            return self.expression(source, tokens[1:-1], offsets, seen, shallow)
        if len(tokens) >= 3 and tokens[-2].text in ("+", "-") and decimal(tokens[-1]) is not None:
            delta = decimal(tokens[-1]) * (1 if tokens[-2].text == "+" else -1)
            return self.expression(source, tokens[:-2], {o + delta for o in offsets}, seen, shallow)
        terms = split_top(tokens, "+")
        if len(terms) > 1 and all(terms):
            # `list.begin() + n` picks one of the list's numbers.
            picks = [term for term in terms if [t.text for t in term[-4:]] == [".", "begin", "(", ")"]]
            if picks:
                return any([self.expression(source, term, offsets, seen, shallow) for term in picks])
            ranged = {o if o >= RANGED // 2 else o + RANGED for o in offsets}
            return any([self.expression(source, term, ranged, seen, shallow) for term in terms])
        if len(tokens) == 1 and decimal(tokens[0]) is not None:
            return self.number(source, tokens[0], offsets)
        if tokens[0].text == "{":
            return any([self.expression(source, e, offsets, seen, shallow) for e in split_top(tokens[1:-1])])
        if tokens[0].text in CASTS:
            k = 1
            while k < len(tokens) and tokens[k].text not in ("(", "{"):
                k += 1
            if k < len(tokens) and tokens[k].close == tokens[-1].index:
                return self.expression(source, tokens[k + 1:-1], offsets, seen, shallow)
        # A name: a, a::b, a.b, a->b, a[i], a.begin(), f(...).
        path, k, indexed, rows = [], 0, False, False
        while k < len(tokens):
            t = tokens[k]
            if t.kind == "id":
                path.append((t.text, tokens[k - 1].text if k > 0 else ""))
                k += 1
            elif t.text in ("::", ".", "->"):
                k += 1
            elif t.text == "[" and path:
                indexed, rows = True, rows or len(path) == 1
                k = t.close - tokens[0].index + 1
            elif t.text == "(" and path and t.close == tokens[-1].index:
                if path[-1][0] in ("begin", "at", "front") and len(path) > 1:
                    path, indexed = path[:-1], True
                    break
                if shallow or path[-1][1] in (".", "->"):
                    return False
                return self.mark(self.returners[path[-1][0]], offsets, "returned by " + path[-1][0])
            else:
                return False
        if not path:
            return False
        function = source.function_at[tokens[0].index]
        first = path[0][0]
        if function is not None and first in function.names and (len(path) == 1 or indexed):
            index = function.names.index(first)
            if not function.params[index].number:
                return False
            return self.mark(self.sinks[function][index], offsets, f"{function.name} #{index} ({function.place()})")
        name, before = path[-1]
        if len(path) == 2 and before == "." and not rows and not (function is not None and
                                                                     first in function.names):
            picked = self.record_field(source, first, name, function, offsets, seen)
            if picked is not None:
                return picked
        if before in (".", "->") or name.startswith("m_"):
            # What a field adds to a base is not a base.
            offsets = {o for o in offsets if o < RANGED // 2}
            if shallow or not offsets:
                return False
            self.field_homes[name].add(source.stem)
            owners = [s for s in self.visible_structs(source)
                      if any(field == name for field, _, _ in self.struct(source, s))]
            if len(path) > 1 and function is not None:
                declared = self.declared_type(source, function, path[-2][0])
                if declared in owners:
                    owners = [declared]
            for struct in owners:
                self.text_fields[struct].add(name)
            return self.mark(self.fields[name], offsets, f"{name} ({source.place(tokens[0].index)})")
        if before == "::":
            return self.constant(source, name, None, offsets, seen, path[-2][0] if len(path) > 1 else None)
        return self.constant(source, name, function, offsets, seen)

    def record(self, source, name, function, depth=0):
        """Where a named record constant is given its values, through the
        references to it: (file, type, braced values), or None."""
        definitions = self.definitions(source, name)
        found = [(value, i) for value, i in definitions
                 if function is not None and function.start <= i <= function.end]
        found = found or [(value, i) for value, i in definitions if source.function_at[i] is None]
        home = source
        for other in [] if found else self.included(source):
            found = [(value, i) for value, i in self.definitions(other, name) if other.function_at[i] is None]
            if found:
                home = other
                break
        if len(found) != 1 or depth > 4:
            return None
        value, i = found[0]
        if len(value) == 1 and value[0].kind == "id":
            return self.record(home, value[0].text, None, depth + 1)
        if not value or value[0].text != "{" or home.tokens[i + 1].text == "[":
            return None
        j = i - 1
        while j > 0 and home.tokens[j].text in ("&", "*", "const"):
            j -= 1
        return home, home.tokens[j].text, value

    def record_field(self, source, name, field, function, offsets, seen):
        """`record.field` of a named record constant: the value it is given
        there (a build's own set of numbers, not every set of that type), or
        None when the record is not such a constant."""
        found = self.record(source, name, function)
        if found is None:
            return None
        home, kind, braced = found
        fields = [f for f, _, _ in self.struct(home, kind) or []]
        values = split_top(braced[1:-1])
        if field not in fields or fields.index(field) >= len(values):
            return None
        return self.expression(home, values[fields.index(field)], offsets, seen)

    def constant(self, source, name, function, offsets, seen, qualifier=None):
        """A local, a constant or a table: its definitions in the function,
        else in the file, else at the top of any file (`Q::name`: outside
        classes or in class Q)."""
        key = (source.path, name, function.start if function else -1, frozenset(offsets))
        if key in seen:
            return False
        seen = seen | {key}
        definitions = self.definitions(source, name)
        if function is not None:
            local = [value for value, i in definitions if function.start <= i <= function.end]
            if local:
                return any([self.expression(source, value, offsets, seen) for value in local])
        here = [value for value, i in definitions if self.top_level(source, i, qualifier)]
        if here:
            return any([self.expression(source, value, offsets, seen) for value in here])
        changed = False
        for other in self.included(source):
            for value, i in self.definitions(other, name):
                if self.top_level(other, i, qualifier):
                    changed |= self.expression(other, value, offsets, seen)
        return changed

    @staticmethod
    def top_level(source, i, qualifier):
        return source.function_at[i] is None and (qualifier is None or source.owner_at(i) in (None, qualifier))

    def included(self, source):
        """The files a file includes, directly or not, and its own header."""
        if source.path not in self.include_cache:
            found, todo = [], [source]
            header = self.by_path.get(source.stem + ".h")
            if header is not None and header is not source:
                todo.append(header)
            seen = {source.path}
            while todo:
                current = todo.pop()
                if current is not source:
                    found.append(current)
                for name in current.includes:
                    other = self.by_path.get(os.path.join(self.root, name))
                    if other is not None and other.path not in seen:
                        seen.add(other.path)
                        todo.append(other)
            self.include_cache[source.path] = found
        return self.include_cache[source.path]

    @staticmethod
    def value_end(tokens, k):
        while k < len(tokens) and tokens[k].text not in (";", ",", ")", "}"):
            k = tokens[k].close + 1 if tokens[k].text in OPEN else k + 1
        return k

    def definitions(self, source, name):
        """`T name = v`, `T& name = v`, `T name{v}`, `name[] = {..}`, `name =
        v,` (an enumerator), `name = v;` (an assignment)."""
        key = (source.path, name)
        if key not in self.definition_cache:
            self.definition_cache[key] = list(self.find_definitions(source, name))
        return self.definition_cache[key]

    def find_definitions(self, source, name):
        tokens = source.tokens
        for i in source.where.get(name, []):
            before = tokens[i - 1].text if i > 0 else ""
            if before in (".", "->", "::", "(", "return", "=", "==", "!=", "+", "-", "*", "/", "<", ">", "&&",
                          "||", "!", "?", "[", "case", "<<", ">>", "%", "|", "&") and not (
                    before == "&" and tokens[i - 2].kind == "id"):  # `T& name = v`, a reference
                continue
            j = i + 1
            if j < len(tokens) and tokens[j].text == "[":
                j = tokens[j].close + 1
            if j + 1 >= len(tokens):
                continue
            if tokens[j].text == "=":
                yield tokens[j + 1:self.value_end(tokens, j + 1)], i
            elif tokens[j].text == "{" and before not in (",", ";", "{", "}", ")"):
                yield tokens[j:tokens[j].close + 1], i

    def field_values(self, source, name, offsets):
        """What a text field or member is given in the files that use it:
        `x.name = v`, `m_name = v`, a constructor's `m_name(v)`."""
        changed = False
        tokens = source.tokens
        for i in source.where.get(name, []):
            if i + 2 < len(tokens) and tokens[i + 1].text == "=" and (
                    tokens[i - 1].text in (".", "->") or name.startswith("m_")):
                self.why = f"put in {name} at {source.place(i)}" if self.trace else ""
                changed |= self.expression(source, tokens[i + 2:self.value_end(tokens, i + 2)], offsets,
                                           shallow=not name.startswith("m_"))
        for function in source.functions:
            for member, value, _ in function.inits:
                if member == name:
                    self.why = f"put in {name} by {function.name}" if self.trace else ""
                    changed |= self.expression(source, value, offsets)
        return changed

    def struct(self, source, name):
        """The fields of a record as the file sees it: its own, else an
        included file's."""
        if name in source.structs:
            return source.structs[name]
        for other in self.included(source):
            if name in other.structs:
                return other.structs[name]
        return None

    def declared_type(self, source, function, name, depth=0):
        """The record type a local or parameter is declared with, through
        `auto& x : table` to the table's type."""
        tokens = source.tokens
        start = function.start
        while start > 0 and tokens[start - 1].text != ";" and tokens[start - 1].text != "}" and start > \
                function.start - 200:
            start -= 1
        for i in source.where.get(name, []):
            if not start <= i <= function.end or i + 1 >= len(tokens):
                continue
            if tokens[i + 1].text not in ("=", ";", ":", ",", ")", "{", "(", "["):
                continue
            j = i - 1
            while j > 0 and tokens[j].text in ("&", "*", "const", "&&"):
                j -= 1
            if tokens[j].kind != "id" or tokens[j].text in KEYWORDS:
                continue
            if tokens[j].text == "auto" and tokens[i + 1].text == ":" and depth < 2:
                table = tokens[i + 2].text if i + 2 < len(tokens) else ""
                for k in source.where.get(table, []):
                    if k + 1 < len(tokens) and tokens[k + 1].text in ("[", "{", "="):
                        m = k - 1
                        while m > 0 and tokens[m].text in ("&", "*", "const", ">", ",") or (
                                tokens[m].kind == "num" or tokens[m].kind == "id" and tokens[m - 1].text == ","):
                            m -= 1
                        if tokens[m].kind == "id":
                            return tokens[m].text
                continue
            return tokens[j].text
        return None

    def visible_structs(self, source):
        names = set(source.structs)
        for other in self.included(source):
            names.update(other.structs)
        return names

    def holds_texts(self, source, name, depth=0):
        fields = self.struct(source, name)
        return bool(fields) and depth < 4 and any(
            field in self.text_fields[name] or (kind != name and self.holds_texts(source, kind, depth + 1))
            for field, kind, _ in fields)

    def aggregates(self, source):
        """Positional initializers of records that hold text numbers:
        `T x{..}`, `T x[] = {..}`, `std::array<T, N> x{{..}}`."""
        changed = False
        tokens = source.tokens
        for struct in self.visible_structs(source):
            if struct not in source.where or not self.holds_texts(source, struct):
                continue
            for i in source.where.get(struct, []):
                if i > 0 and tokens[i - 1].text in ("struct", "class", "::", "~"):
                    continue
                j, array = i + 1, False
                if j < len(tokens) and tokens[j].text in (",", ">"):
                    while j < len(tokens) and tokens[j].text != ">":
                        j += 1
                    j, array = j + 1, True
                while j < len(tokens) and tokens[j].text in ("&", "*", "const"):
                    j += 1
                if j < len(tokens) and tokens[j].kind == "id":
                    j += 1
                if j < len(tokens) and tokens[j].text == "[":
                    j, array = tokens[j].close + 1, True
                if j < len(tokens) and tokens[j].text == "=":
                    j += 1
                if j < len(tokens) and tokens[j].text == "{":
                    self.why = f"in a {struct} at {source.place(j)}" if self.trace else ""
                    changed |= self.aggregate(source, struct, tokens[j:tokens[j].close + 1], array)
        return changed

    def aggregate(self, source, struct, brace, array):
        changed = False
        elements = [e for e in split_top(brace[1:-1]) if e]
        if array:
            inner = [e for e in split_top(elements[0][1:-1]) if e] if len(elements) == 1 and elements[0][
                0].text == "{" else []
            if inner and all(e and e[0].text == "{" for e in inner):
                elements = inner
            for element in elements:
                if element and element[0].text == "{":
                    changed |= self.aggregate(source, struct, element, False)
            return changed
        for (name, kind, is_array), element in zip(self.struct(source, struct) or [], elements):
            if element and kind != struct and self.struct(source, kind) and element[0].text == "{":
                changed |= self.aggregate(source, kind, element, is_array)
            elif element and name in self.text_fields[struct]:
                changed |= self.expression(source, element, self.fields[name], shallow=True)
        return changed

    def returns(self, function):
        tokens = function.source.tokens
        i = function.start
        while i < function.end:
            if tokens[i].text == "return":
                yield tokens[i + 1:self.value_end(tokens, i + 1)]
            i += 1

    def call_sites(self, source, names):
        """The calls of the named functions in a file, with a constructor's
        member initializers as calls of the member's type: the name, the
        arguments, the token before and the qualifier."""
        tokens = source.tokens
        for name in names:
            for i in source.where.get(name, []):
                if i + 1 >= len(tokens) or tokens[i + 1].text != "(":
                    continue
                close = tokens[i + 1].close
                if any(f.head == i + 1 for f in [source.function_at[i + 1]] if f):
                    continue  # the definition itself
                before = tokens[i - 1].text
                if tokens[i - 1].kind == "id" and before not in KEYWORDS or before in ("~", ">"):
                    continue  # a declaration
                qualifier = tokens[i - 2].text if before == "::" else None
                yield name, split_top(tokens[i + 2:close]), before, qualifier, i
        for function in source.functions:
            if not function.inits:
                continue
            fields = self.struct(source, function.owner) or [] if function.owner else []
            for member, args, position in function.inits:
                kind = next((k for f, k, _ in fields if f == member), None)
                if kind in names:
                    yield kind, split_top(args), "", None, position

    def calls(self, source):
        """The calls in a file that may reach a text function: the argument
        and the offsets of each text parameter."""
        by_name = defaultdict(list)
        for function, indexes in self.sinks.items():
            by_name[function.name].append((function, indexes))
        for name, args, before, qualifier, i in self.call_sites(source, by_name):
            for function, indexes in by_name[name]:
                if not function.least <= len(args) <= function.most:
                    continue
                if function.local and (source is not function.source or before in (".", "->")):
                    continue
                if function.owner is None and before in (".", "->"):
                    continue
                if function.owner is not None and qualifier not in (None, function.owner):
                    continue
                if function.owner is not None and before != "::" and not self.names_class(
                        source, self.family[function.owner] | {function.owner}):
                    continue
                for index, offsets in list(indexes.items()):
                    if index < len(args):
                        self.why = f"given to {name} at {source.place(i)}" if self.trace else ""
                        yield args[index], offsets

    def names_class(self, source, classes):
        """Whether a file or its own header (where its members are declared)
        names one of the classes."""
        header = self.by_path.get(source.stem + ".h")
        return any(c in source.where or header is not None and c in header.where for c in classes)

    def sweep(self):
        changed = False
        for source in self.sources:
            for args, offsets in self.calls(source):
                changed |= self.expression(source, args, offsets)
            for name, offsets in list(self.fields.items()):
                if name in source.where and source.stem in self.field_homes[name]:
                    changed |= self.field_values(source, name, offsets)
            changed |= self.aggregates(source)
        for name, offsets in list(self.returners.items()):
            for function in self.functions.get(name, []):
                if not function.returns_number:
                    continue
                for value in self.returns(function):
                    self.why = f"returned by {name}"
                    changed |= self.expression(function.source, value, offsets)
        return changed

    def run(self):
        for function in self.functions.get(LOADER, []):
            self.sinks[function][0].add(0)
        loader = Function(None, LOADER, None, [Param([Token("id", "UINT", 0, 0), Token("id", "id", 0, 1)])], 0,
                          0, [])
        self.sinks[loader][0].add(0)
        while self.sweep():
            pass
        self.collect = True
        self.sweep()
        return self.found, self.bases


def read_tables(folder):
    ids = set()
    for name in sorted(os.listdir(folder)):
        if name.startswith("strings") and name.endswith(".txt"):
            with open(os.path.join(folder, name), encoding="utf-8") as lines:
                for line in lines:
                    ident, tab, _ = line.partition("\t")
                    if tab and ident.isdigit():
                        ids.add(int(ident))
    return ids


def read_ranges(path):
    """The ranges of texts listed by hand: "first last what" lines."""
    ranges = []
    if os.path.exists(path):
        with open(path, encoding="utf-8") as lines:
            for line in lines:
                words = line.split("#")[0].split()
                if words:
                    ranges.append((int(words[0]), int(words[1])))
    return ranges


def sources_in(folders):
    for folder in folders:
        for root, dirs, files in os.walk(folder):
            dirs[:] = sorted(d for d in dirs if d != "tests")
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    yield os.path.join(root, name)


def main():
    # Half a million tokens live to the end: collecting them again and again
    # would take most of the time.
    gc.disable()
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True, help="the folder the includes name files from")
    parser.add_argument("--module", required=True, help="the text module's folder, with its strings*.txt")
    parser.add_argument("--sources", nargs="+", required=True, help="the folders of the code, under the root")
    parser.add_argument("--define", nargs="*", default=[], help="the macros the build defines")
    parser.add_argument("--trace", default="", help="numbers to show the way of, comma-separated")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    table = read_tables(os.path.join(root, args.module))
    trace = set(args.trace.split(",")) - {""}
    folders = [os.path.join(root, folder) for folder in args.sources]
    found, bases = Checker(root, [Source(path, set(args.define)) for path in sources_in(folders)], trace).run()
    ranges = read_ranges(os.path.join(root, args.module, RANGES))
    failed = False
    for base in sorted(bases):
        if not any(first <= base <= last for first, last in ranges):
            failed = True
            print(f"text {base} is a base the code adds a number to: list its range in {args.module}/{RANGES} "
                  f"({', '.join(sorted(bases[base])[:3])})")
    for first, last in ranges:
        if not any(first <= base <= last for base in bases):
            failed = True
            print(f"texts {first} to {last} in {args.module}/{RANGES}: the code adds a number to none of them")
        for number in range(first, last + 1):
            found[number].add(f"{args.module}/{RANGES}")
    missing = sorted(set(found) - table)
    for number in missing:
        print(f"text {number} is not in the tables: {', '.join(sorted(found[number])[:3])}")
    print(f"{len(found)} text numbers asked for, {len(missing)} missing")
    return 1 if missing or failed else 0


sys.exit(main())
