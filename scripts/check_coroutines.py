#!/usr/bin/env python3
"""Runs clang-tidy's coroutine-parameter check over every source that holds a
coroutine that can suspend (a file with `co_await` or `co_yield`), in
parallel, and fails on a finding. (A coroutine whose only keyword is
`co_return` runs to its end at once with the eager tasks used here.)

A coroutine that takes a parameter by reference reads freed memory once its
caller's temporary is gone; an optimised build shows it only sometimes, so a
tool checks it instead of the eye.

clang-tidy 16's check reports every reference parameter of any function
whose body holds a coroutine keyword anywhere, so also the parameters of a
plain function that holds a coroutine lambda, of a lambda (or a lambda's
implicit copy constructor) declared inside a coroutine, and of a local
class's members. Each finding is therefore confirmed on clang's AST: a
clang-query matcher lists the reference parameters whose own function is a
coroutine (a co_await, co_yield or co_return, the implicit ones included,
whose nearest enclosing function or lambda is that function), and a finding
stays only when it names one of them. The second parse runs only for a file
that has findings.

The check runs with the other source rules, one parse per compiled unit:
scripts/check_sources.py checks the tree. This file holds the rule, its
confirmation and its self-test.

Usage: check_coroutines.py --self-test
--self-test checks the fixture scripts/coroutine_params_fixture.cpp, whose
lines marked `// reported` are exactly the ones the check must report.
"""

import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_rules import FINDING, QUERY, TIDY, location, fixture_lines, marked_lines, tool_salt  # noqa: E402

CHECK = "cppcoreguidelines-avoid-reference-coroutine-parameters"
# Raise it with any change that could turn a clean verdict into a finding:
# the clean lists are then void and every file is checked again.
VERDICT_VERSION = "2"
# A reference parameter of a function that is itself a coroutine. forFunction
# stops at the nearest enclosing function or lambda, so a keyword inside a
# nested lambda does not make its outer function a coroutine, and one in the
# outer body does not make a nested lambda one.
COROUTINE_REFERENCE_PARAMETER = (
    'parmVarDecl(unless(isExpansionInSystemHeader()), hasType(referenceType()), '
    'hasDeclContext(functionDecl(decl().bind("function"), '
    'hasDescendant(stmt(anyOf(coawaitExpr(), coyieldExpr(), coreturnStmt()), '
    'forFunction(equalsBoundNode("function"))))))).bind("parameter")')
BOUND = re.compile(r'^(?P<path>[^:\s]+):(?P<line>\d+):(?P<column>\d+): note: "parameter" binds here$')
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "coroutine_params_fixture.cpp")


def check_salt():
    """What a clean verdict also depends on besides the file's own text."""
    # Not .clang-tidy: the check runs alone, and it takes no options.
    return tool_salt(CHECK, VERDICT_VERSION, COROUTINE_REFERENCE_PARAMETER)


def coroutine_reference_parameters(database, path):
    """Where the reference parameters of the real coroutines of `path`'s
    translation unit begin, or None when clang-query fails."""
    process = subprocess.run(
        [QUERY, "-p", database, path, "-c", "set output diag", "-c", "set bind-root false",
         "-c", "match " + COROUTINE_REFERENCE_PARAMETER],
        capture_output=True, text=True, check=False)
    if process.returncode != 0 or "Error parsing" in process.stdout + process.stderr:
        return None
    found = set()
    for line in process.stdout.splitlines():
        match = BOUND.match(line)
        if match:
            found.add(location(match["path"], match["line"], match["column"]))
    return found


def run_one(root, database, path, header_filter):
    process = subprocess.run(
        [TIDY, "-p", database, "--quiet", "--checks=-*," + CHECK, "--header-filter=" + header_filter, path],
        capture_output=True, text=True, cwd=root, check=False)
    candidates = []
    findings = []
    failed = False
    for line in process.stdout.splitlines() + process.stderr.splitlines():
        match = FINDING.match(line)
        if not match:
            continue
        if CHECK in match["text"]:
            candidates.append((location(match["path"], match["line"], match["column"]), line))
        elif match["kind"] == "error":
            # A file clang cannot parse is not checked: that fails too.
            findings.append(line)
            failed = True
    if process.returncode != 0 and not candidates and not findings:
        findings.append(path + ": " + TIDY + " failed: " + (process.stderr.strip() or process.stdout.strip()))
        failed = True
    if candidates and not failed:
        confirmed = coroutine_reference_parameters(database, path)
        if confirmed is None:
            findings.append(path + ": " + QUERY + " failed, the findings below are not confirmed")
            failed = True
        candidates = [(where, line) for where, line in candidates if confirmed is None or where in confirmed]
    findings += [line for _, line in candidates]
    return path, findings, failed


def self_test():
    """Checks the fixture and compares the reported lines with its marks."""
    expected = marked_lines(FIXTURE)
    with tempfile.TemporaryDirectory() as database:
        with open(os.path.join(database, "compile_commands.json"), "w", encoding="utf-8") as commands:
            json.dump([{"directory": database, "file": FIXTURE,
                        "arguments": ["clang++", "-std=c++20", "-fsyntax-only", FIXTURE]}], commands)
        _, findings, failed = run_one(database, database, FIXTURE, "^$")
    reported = fixture_lines(findings, FIXTURE)
    for line in findings:
        print(line)
    if failed or reported != expected:
        print("Coroutine check self-test failed: expected lines %s, reported %s"
              % (sorted(expected), sorted(reported)))
        return 1
    print("Coroutine check self-test: the %d reference parameters of coroutines reported, nothing else."
          % len(expected))
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    print("Usage: check_coroutines.py --self-test (scripts/check_sources.py checks a tree)", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
