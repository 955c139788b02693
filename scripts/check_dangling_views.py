#!/usr/bin/env python3
"""Checks that no view (QStringView, QByteArrayView, QLatin1StringView,
std::string_view and their kin) outlives the text it looks into, and fails
on a finding.

Two checks run on each source: clang-tidy's bugprone-dangling-handle with
the view classes as its handle classes (a view made straight from a
temporary: `QStringView v = makeText();`), and a clang-query matcher for
what that check does not see: a view variable initialised from a member
call on an object that holds a temporary, such as
`QStringView v = QStringView(makeText()).trimmed();` or
`std::string_view v = makeString();` (libstdc++ converts through an
operator of the string).

The checks run with the other source rules, one parse per compiled unit,
the clang-query matcher only for a unit that names a view class:
scripts/check_sources.py checks the tree. This file holds the rules and
their self-test.

Usage: check_dangling_views.py --self-test
--self-test checks scripts/dangling_views_fixture.cpp, whose lines marked
`// reported` are exactly the ones the checks must report.
"""

import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_rules import FINDING, QUERY, TIDY, fixture_lines, marked_lines, tool_salt  # noqa: E402

CHECK = "bugprone-dangling-handle"
# Raise it with any change that could turn a clean verdict into a finding.
VERDICT_VERSION = "1"
VIEW_CLASSES = ("::QStringView", "::QByteArrayView", "::QLatin1String", "::QBasicUtf8StringView",
                "::QAnyStringView", "::std::basic_string_view")
VIEW_WORDS = re.compile(rb"\b(QStringView|QByteArrayView|QLatin1String|QLatin1StringView|QUtf8StringView|"
                        rb"QAnyStringView|string_view|u16string_view)\b")
# The handle classes the root .clang-tidy gives the check (check_sources.py
# fails when the two lists differ).
HANDLE_CLASSES = ";".join(VIEW_CLASSES)
_VIEW_TYPE = "hasUnqualifiedDesugaredType(recordType(hasDeclaration(cxxRecordDecl(hasAnyName(%s)))))" % ",".join(
    '"%s"' % name for name in VIEW_CLASSES)
_TEMPORARY = "expr(anyOf(materializeTemporaryExpr(), cxxBindTemporaryExpr()), unless(hasType(%s)))" % _VIEW_TYPE
# A view variable whose value comes from a member call (a conversion
# operator included) on an object that is, or holds, a temporary that is no
# view itself.
VIEW_OF_TEMPORARY = (
    'varDecl(unless(isExpansionInSystemHeader()), hasType(%s), hasInitializer(ignoringImplicit('
    'cxxMemberCallExpr(on(ignoringParenImpCasts(expr(anyOf(%s, hasDescendant(%s))))))))).bind("view")'
    % (_VIEW_TYPE, _TEMPORARY, _TEMPORARY))
BOUND = re.compile(r'^(?P<path>[^:\s]+):(?P<line>\d+):(?P<column>\d+): note: "view" binds here$')
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dangling_views_fixture.cpp")


def check_salt():
    return tool_salt(CHECK, HANDLE_CLASSES, VIEW_OF_TEMPORARY, VERDICT_VERSION)


def run_one(root, database, path, header_filter):
    """The findings of both checks in one source, and whether it could not
    be checked."""
    findings = []
    failed = False
    tidy = subprocess.run(
        [TIDY, "-p", database, "--quiet", "--checks=-*," + CHECK,
         "--header-filter=" + header_filter, path],
        capture_output=True, text=True, cwd=root, check=False)
    for line in tidy.stdout.splitlines() + tidy.stderr.splitlines():
        match = FINDING.match(line)
        if match and (CHECK in match["text"] or match["kind"] == "error"):
            findings.append(line)
            failed = failed or match["kind"] == "error"
    if tidy.returncode != 0 and not findings:
        findings.append(path + ": " + TIDY + " failed: " + (tidy.stderr.strip() or tidy.stdout.strip()))
        failed = True
    if failed:
        return path, findings, failed
    query = subprocess.run(
        [QUERY, "-p", database, path, "-c", "set output diag", "-c", "set bind-root false",
         "-c", "match " + VIEW_OF_TEMPORARY],
        capture_output=True, text=True, check=False)
    if query.returncode != 0 or "Error parsing" in query.stdout + query.stderr:
        return path, findings + [path + ": " + QUERY + " failed"], True
    for line in query.stdout.splitlines():
        match = BOUND.match(line)
        if match and re.match(header_filter, os.path.realpath(match["path"])):
            findings.append("%s:%s:%s: warning: the view outlives the temporary it looks into [view-of-temporary]"
                            % (match["path"], match["line"], match["column"]))
    return path, findings, False


def self_test():
    expected = marked_lines(FIXTURE)
    flags = subprocess.run(["pkg-config", "--cflags", "Qt6Core"], capture_output=True, text=True,
                           check=True).stdout.split()
    with tempfile.TemporaryDirectory() as database:
        with open(os.path.join(database, "compile_commands.json"), "w", encoding="utf-8") as commands:
            json.dump([{"directory": database, "file": FIXTURE,
                        "arguments": ["clang++", "-std=c++20", "-fPIC", "-fsyntax-only"] + flags + [FIXTURE]}],
                      commands)
        _, findings, failed = run_one(database, database, FIXTURE, "^" + re.escape(os.path.dirname(FIXTURE)))
    for line in findings:
        print(line)
    reported = fixture_lines(findings, FIXTURE)
    if failed or reported != expected:
        print("Dangling view check self-test failed: expected lines %s, reported %s"
              % (sorted(expected), sorted(reported)))
        return 1
    print("Dangling view check self-test: the %d views of temporaries reported, nothing else." % len(expected))
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    print("Usage: check_dangling_views.py --self-test (scripts/check_sources.py checks a tree)", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
