#!/usr/bin/env python3
"""Checks that the sources of a module compiled together (ZEPHRA_UNITY) give each file-local function
its own name.

    check_local_names.py <source>...

A function in an anonymous namespace or declared static belongs to its file. Compiled together,
two files' functions of one name become overloads of each other: a call that fits the other file's
parameters better than its own would silently take the other file's function. (A constant or a type
defined twice does not compile, so the compiler reports those.) This lists every function name that
two of the given files define locally, and fails when there is one.

The reading is lexical: comments and literals are dropped, anonymous namespace blocks are found by
their braces, and a definition is a name followed by its parameter list and a body.
"""
import re
import sys

KEYWORDS = {"if", "for", "while", "switch", "return", "sizeof", "catch", "operator", "alignof", "decltype"}


def without_comments_and_literals(text):
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r'R"(\w*)\(.*?\)\1"', '""', text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\\n])*"', '""', text)
    return re.sub(r"'(\\.|[^'\\\n])*'", "''", text)


def top_level(block):
    """The block's text with the contents of nested braces removed (their braces kept)."""
    kept, depth = [], 0
    for ch in block:
        if ch == "{":
            if depth == 0:
                kept.append(ch)
            depth += 1
        elif ch == "}":
            depth -= 1
            if depth == 0:
                kept.append(ch)
        elif depth == 0:
            kept.append(ch)
    return "".join(kept)


DEFINITION = re.compile(r"\b([A-Za-z_]\w*)\s*\([^;{}]*\)\s*(?:const\s*)?(?:noexcept\s*)?(?:->[^;{}]*)?\{")


def local_functions(path):
    with open(path, encoding="utf-8", errors="replace") as source:
        text = without_comments_and_literals(source.read())
    names = set()
    # Anonymous namespace blocks, wherever they are.
    opened = []
    for match in re.finditer(r"namespace\s*\{|\{|\}", text):
        token = match.group(0)
        if token == "}":
            if opened:
                anonymous, start = opened.pop()
                if anonymous:
                    names.update(n for n in DEFINITION.findall(top_level(text[start:match.start()]))
                                 if n not in KEYWORDS)
        else:
            opened.append((token != "{", match.end()))
    # Static functions at file scope.
    for match in re.finditer(r"^static\s+[^;{}=]*?\b([A-Za-z_]\w*)\s*\([^;{}]*\)\s*\{", text, re.M):
        names.add(match.group(1))
    return names


def main(paths):
    defined = {}
    for path in paths:
        for name in local_functions(path):
            defined.setdefault(name, []).append(path)
    shared = {name: files for name, files in defined.items() if len(files) > 1}
    for name, files in sorted(shared.items()):
        print(f"{name}: defined locally in {', '.join(files)}")
    if shared:
        print("Give each of these functions a name of its own in its file, or compile one of the files on "
              "its own (UNITY_SKIP of zephra_add_module).")
        return 1
    print(f"{len(defined)} file-local functions in {len(paths)} files, each name in one file")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
