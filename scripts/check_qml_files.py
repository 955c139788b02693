#!/usr/bin/env python3
"""Fails when a QML file named in a text literal is not in the module.

Screens load one another by file name: `Qt.resolvedUrl("X.qml")`, a
Loader's `source`, a navigator push, the route table of
app/page_routes.cpp. A renamed or moved file leaves such a name pointing
nowhere, and only the user who opens that screen would find out. This
resolves every literal "….qml" as the engine does, against the files the
built modules hold:

- in a QML file of a module, relative to that file's place in the module
  (as Qt.resolvedUrl and url properties do); "qrc:/…" as written;
- in app/page_routes.cpp, relative to its `moduleRoot`.

The modules' files are read from the resource lists CMake writes for them
(`<build>/**/.rcc/*_raw_qml_*.qrc`). A QML file under app/ that no module
holds is reported too.

Usage: check_qml_files.py <source root> <build dir>
       check_qml_files.py --self-test
--self-test checks the fixture scripts/qml_files_fixture/, whose lines
marked `// reported` are exactly the ones the check must report.
"""

import os
import posixpath
import re
import sys
import xml.etree.ElementTree as ElementTree

from check_text_format import tokens

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "qml_files_fixture")
QML_LITERAL = re.compile(r"""^(["'])([^"'\\]*\.qml)\1$""")
CPP_LITERAL = re.compile(r'u"([^"\\]*\.qml)"_s')
MODULE_ROOT = re.compile(r'moduleRoot\s*=\s*u"qrc:([^"]*)"_s')


def module_files(qrc_paths):
    """{resource path: source file} of every file the resource lists hold,
    and {source file: resource path} back."""
    by_resource = {}
    for qrc in qrc_paths:
        for resource in ElementTree.parse(qrc).getroot().iter("qresource"):
            prefix = resource.get("prefix", "/")
            for entry in resource.iter("file"):
                source = os.path.normpath(os.path.join(os.path.dirname(qrc), entry.text.strip()))
                alias = entry.get("alias") or entry.text.strip()
                by_resource[posixpath.normpath(posixpath.join("/", prefix, alias))] = source
    return by_resource, {source: path for path, source in by_resource.items()}


def resolve(base, name):
    """The resource path `name` stands for, written in a file at resource
    path `base`; None for an address of another scheme (not the modules')."""
    if name.startswith("qrc:"):
        return posixpath.normpath(name[len("qrc:"):])
    if re.match(r"^[a-z]+:", name):
        return None
    return posixpath.normpath(posixpath.join(posixpath.dirname(base), name))


def qml_literals(path):
    """(line, name) of every string literal naming a QML file, comments left out."""
    with open(path, encoding="utf-8") as source:
        items = tokens(source.read())
    found = []
    for kind, value, line, _ in items:
        match = QML_LITERAL.match(value) if kind == "string" else None
        if match:
            found.append((line, match.group(2)))
    return found


def route_literals(path):
    """The module root of the route table and (line, name) of its file names."""
    with open(path, encoding="utf-8") as source:
        text = source.read()
    root = MODULE_ROOT.search(text)
    found = []
    for number, line in enumerate(text.split("\n"), 1):
        if line.lstrip().startswith("//"):
            continue
        found += [(number, match.group(1)) for match in CPP_LITERAL.finditer(line)]
    return (root.group(1) if root else None), found


def check(app_dir, routes_path, qrc_paths):
    """Every finding as "path:line: message", in file order."""
    by_resource, by_source = module_files(qrc_paths)
    lines = []

    def missing(path, line, name, target):
        return "%s:%d: \"%s\" names qrc:%s, which no module holds" % (path, line, name, target)

    for folder, _, files in sorted(os.walk(app_dir)):
        for file_name in sorted(files):
            if not file_name.endswith(".qml"):
                continue
            path = os.path.normpath(os.path.join(folder, file_name))
            base = by_source.get(path)
            if base is None:
                lines.append("%s:1: no module holds this file" % path)
                continue
            for line, name in qml_literals(path):
                target = resolve(base, name)
                if target is not None and target not in by_resource:
                    lines.append(missing(path, line, name, target))
    if routes_path:
        root, names = route_literals(routes_path)
        if root is None:
            lines.append("%s:1: no moduleRoot = u\"qrc:…\"_s to resolve the routes against" % routes_path)
        else:
            for line, name in names:
                target = resolve(posixpath.join(root, "routes"), name)
                if target is not None and target not in by_resource:
                    lines.append(missing(routes_path, line, name, target))
    return lines


def build_qrc_files(build_dir):
    """The resource lists of the QML files of the modules built in `build_dir`."""
    found = []
    for folder, _, files in sorted(os.walk(build_dir)):
        if os.path.basename(folder) == ".rcc":
            found += [os.path.join(folder, name) for name in sorted(files)
                      if re.match(r".*_raw_qml_\d+\.qrc$", name)]
    return found


def self_test():
    """Checks the fixture and compares the reported lines with its marks."""
    expected = set()
    for folder, _, files in sorted(os.walk(FIXTURE)):
        for name in sorted(files):
            if name.endswith((".qml", ".cpp")):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as source:
                    expected |= {(os.path.relpath(path, FIXTURE), number)
                                 for number, text in enumerate(source.read().split("\n"), 1) if "// reported" in text}
    found = set()
    for finding in check(FIXTURE, os.path.join(FIXTURE, "fixture_routes.cpp"), [os.path.join(FIXTURE, "fixture.qrc")]):
        print(finding)
        path, line, _ = finding.split(":", 2)
        found.add((os.path.relpath(path, FIXTURE), int(line)))
    if found != expected:
        print("QML file check self-test failed: expected %s, reported %s" % (sorted(expected), sorted(found)))
        return 1
    print("QML file check self-test: the %d names of files the module lacks reported, nothing else." % len(expected))
    return 0


def main(arguments):
    if arguments == ["--self-test"]:
        return self_test()
    if len(arguments) != 2 or arguments[0].startswith("-"):
        print(__doc__, file=sys.stderr)
        return 2
    source_root, build_dir = (os.path.abspath(argument) for argument in arguments)
    qrc = build_qrc_files(build_dir)
    if not qrc:
        print("check_qml_files: no QML resource lists under %s; build first" % build_dir, file=sys.stderr)
        return 2
    found = check(os.path.join(source_root, "app"), os.path.join(source_root, "app", "page_routes.cpp"), qrc)
    for finding in found:
        print(finding)
    if found:
        print("check_qml_files: %d QML file names above point at no file of the modules; rename them with"
              " the file, or list the file in its area's .cmake" % len(found), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
