#!/usr/bin/env python3
"""Fails when a text item of the application's QML may read its text as
markup.

A Qt Quick Text, Label, TextArea or TextEdit left at its default text
format decides by itself whether a text is styled: a text with a tag in it
is drawn as StyledText (or rich text), and an `<img src>` in it is fetched.
Texts from the panel, the core, a profile or a file are data, so every such
item in app/**/*.qml sets `textFormat` itself: Text.PlainText, or the format
of markup that C++ has built or cleaned (escaped runs, cleaned Markdown).
`Text.AutoText` is refused. A component whose root item is a text item sets
it on its root, so the places that use it need not.

Usage: check_text_format.py [<source root>]
       check_text_format.py --self-test
The first form checks <source root>/app (by default the tree this script
is in). --self-test checks the fixture scripts/text_format_fixture/, whose
lines marked `// reported` are exactly the ones the check must report.
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "text_format_fixture")
# The items whose text format defaults to something other than plain text
# in some Qt version, by the last part of their (possibly qualified) name.
TEXT_TYPES = {"Text", "Label", "TextArea", "TextEdit"}
TYPE_NAME = re.compile(r"^(?:[A-Za-z_]\w*\.)*[A-Z]\w*$")
TOKEN = re.compile(r"""
    (?P<space>[ \t\r\f\v]+)
  | (?P<newline>\n)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<string>"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*'|`(?:\\.|[^`\\])*`)
  | (?P<name>[A-Za-z_$][\w$]*(?:\.[A-Za-z_$][\w$]*)*)
  | (?P<other>.)
""", re.VERBOSE | re.DOTALL)


def tokens(text):
    """(kind, value, line, starts_statement) for every token that is not
    blank or a comment; a token starts a statement when a line or a block
    begins before it or a ";" ends the statement before it."""
    line = 1
    fresh = True
    found = []
    for match in TOKEN.finditer(text):
        kind = match.lastgroup
        value = match.group()
        if kind == "newline":
            fresh = True
        elif kind not in ("space", "comment"):
            found.append((kind, value, line, fresh))
            fresh = value in ("{", "}", ";")
        line += value.count("\n")
    return found


def findings(path):
    """(line, message) of each text item in the QML file `path` that does
    not set its text format, or sets it to AutoText."""
    with open(path, encoding="utf-8") as source:
        items = tokens(source.read())
    reported = []
    # The open brackets; each object declaration's "{" carries its type name,
    # line and the properties it assigns.
    stack = []
    for index, (kind, value, line, fresh) in enumerate(items):
        if value in ("{", "(", "["):
            previous = items[index - 1] if index > 0 else None
            if value == "{" and previous and previous[0] == "name" and TYPE_NAME.match(previous[1]):
                stack.append({"type": previous[1].split(".")[-1], "line": previous[2], "format": None})
            else:
                stack.append(None)
        elif value in ("}", ")", "]"):
            if not stack:
                continue
            block = stack.pop()
            if value == "}" and block and block["type"] in TEXT_TYPES:
                if block["format"] is None:
                    reported.append((block["line"], "%s sets no textFormat" % block["type"]))
                elif block["format"].endswith(".AutoText"):
                    reported.append((block["line"], "%s reads its text as markup when it looks like some (%s)"
                                     % (block["type"], block["format"])))
        elif (kind == "name" and value == "textFormat" and fresh and stack and stack[-1]
              and index + 2 < len(items) and items[index + 1][1] == ":"):
            stack[-1]["format"] = items[index + 2][1]
    return reported


def check(root):
    """Every finding under `root` as "path:line: message", in file order."""
    lines = []
    for folder, _, files in sorted(os.walk(root)):
        for name in sorted(files):
            if name.endswith(".qml"):
                path = os.path.join(folder, name)
                lines += ["%s:%d: %s" % (path, line, message) for line, message in findings(path)]
    return lines


def self_test():
    """Checks the fixture and compares the reported lines with its marks."""
    expected = set()
    for name in sorted(os.listdir(FIXTURE)):
        with open(os.path.join(FIXTURE, name), encoding="utf-8") as source:
            expected |= {(name, number) for number, text in enumerate(source.read().split("\n"), 1)
                         if "// reported" in text}
    found = set()
    for finding in check(FIXTURE):
        print(finding)
        path, line, _ = finding.split(":", 2)
        found.add((os.path.basename(path), int(line)))
    if found != expected:
        print("Text format check self-test failed: expected %s, reported %s" % (sorted(expected), sorted(found)))
        return 1
    print("Text format check self-test: the %d text items without a format of their own reported, nothing else."
          % len(expected))
    return 0


def main(arguments):
    if arguments == ["--self-test"]:
        return self_test()
    if len(arguments) > 1 or (arguments and arguments[0].startswith("-")):
        print(__doc__, file=sys.stderr)
        return 2
    root = arguments[0] if arguments else os.path.dirname(HERE)
    found = check(os.path.join(root, "app"))
    for finding in found:
        print(finding)
    if found:
        print("check_text_format: %d text items above may draw outside text as markup; give each"
              " `textFormat: Text.PlainText` (or the format of markup C++ has cleaned)" % len(found), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
