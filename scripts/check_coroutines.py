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
scripts/check_sources.py (this file holds the rule's confirmation and its
self-test, and runs check_sources.py when given a tree).

Usage: check_coroutines.py [--jobs N] <source root> <build dir> [file...]
       check_coroutines.py --self-test
--self-test checks the fixture scripts/coroutine_params_fixture.cpp, whose
lines marked `// reported` are exactly the ones the check must report.
"""

import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

CHECK = "cppcoreguidelines-avoid-reference-coroutine-parameters"
TIDY = "clang-tidy-16"
QUERY = "clang-query-16"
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
FINDING = re.compile(r"^(?P<path>[^:\s]+):(?P<line>\d+):(?P<column>\d+): (?P<kind>warning|error): (?P<text>.*)$")


def clang_command(entry):
    """The compile command as clang reads it: GCC's precompiled header and
    GCC-only flags are replaced by the header itself."""
    arguments = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    result = []
    skip = False
    for index, argument in enumerate(arguments):
        if skip:
            skip = False
            continue
        if argument in ("-fcoroutines", "-Winvalid-pch"):
            continue
        if argument == "-include" and index + 1 < len(arguments) and arguments[index + 1].endswith("cmake_pch.hxx"):
            with open(arguments[index + 1], encoding="utf-8") as wrapper:
                for header in re.findall(r'#include\s+"([^"]+)"', wrapper.read()):
                    result += ["-include", header]
            skip = True
            continue
        result.append(argument)
    return result


def check_salt():
    """What a clean verdict also depends on besides the file's own text."""
    # Not .clang-tidy: the check runs alone, and it takes no options.
    digest = hashlib.sha256((CHECK + VERDICT_VERSION + COROUTINE_REFERENCE_PARAMETER).encode())
    version = subprocess.run([TIDY, "--version"], capture_output=True, text=True, check=False).stdout
    # The major version only: a distribution's build label changes no verdict.
    major = re.search(r"version (\d+)", version)
    digest.update((major.group(1) if major else version).encode())
    return digest.hexdigest()


def include_dirs(command):
    """The folders a compile command searches for a quoted include."""
    folders = [os.path.dirname(command["file"])]
    arguments = command["arguments"]
    for index, argument in enumerate(arguments):
        for flag in ("-I", "-iquote", "-isystem"):
            if argument == flag and index + 1 < len(arguments):
                folders.append(arguments[index + 1])
            elif argument.startswith(flag) and len(argument) > len(flag):
                folders.append(argument[len(flag):])
    return [os.path.join(command["directory"], folder) for folder in folders]


UNITY_SOURCE = re.compile(r"/Unity/unity_[0-9]+_cxx\.cxx$")
UNITY_MEMBER = re.compile(r'^#include "([^"]+)"$', re.MULTILINE)


def write_database(entries, work):
    """The compile commands as clang reads them, a unity batch's members each
    with the batch's flags, written to `work`/compile_commands.json; returns
    them by source path."""
    os.makedirs(work, exist_ok=True)
    commands = {}
    for entry in entries:
        path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        if path in commands:
            continue
        arguments = clang_command(entry)
        commands[path] = {"directory": entry["directory"], "file": path, "arguments": arguments}
        # A unity batch compiles its members through one generated source:
        # each member is parsed on its own with the batch's flags.
        if UNITY_SOURCE.search(path):
            with open(path, encoding="utf-8") as batch:
                members = UNITY_MEMBER.findall(batch.read())
            for member in map(os.path.realpath, members):
                commands.setdefault(member, {
                    "directory": entry["directory"],
                    "file": member,
                    "arguments": [member if os.path.realpath(os.path.join(entry["directory"], argument)) == path
                                  else argument for argument in arguments],
                })
    with open(os.path.join(work, "compile_commands.json"), "w", encoding="utf-8") as database_file:
        json.dump(list(commands.values()), database_file)
    return commands


def location(path, line, column):
    return (os.path.realpath(path), int(line), int(column))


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
    with open(FIXTURE, encoding="utf-8") as source:
        expected = {number for number, text in enumerate(source.read().split("\n"), 1) if "// reported" in text}
    with tempfile.TemporaryDirectory() as database:
        with open(os.path.join(database, "compile_commands.json"), "w", encoding="utf-8") as commands:
            json.dump([{"directory": database, "file": FIXTURE,
                        "arguments": ["clang++", "-std=c++20", "-fsyntax-only", FIXTURE]}], commands)
        _, findings, failed = run_one(database, database, FIXTURE, "^$")
    reported = set()
    for line in findings:
        match = FINDING.match(line)
        if match and os.path.realpath(match["path"]) == os.path.realpath(FIXTURE):
            reported.add(int(match["line"]))
    for line in findings:
        print(line)
    if failed or reported != expected:
        print("Coroutine check self-test failed: expected lines %s, reported %s"
              % (sorted(expected), sorted(reported)))
        return 1
    print("Coroutine check self-test: the %d reference parameters of coroutines reported, nothing else."
          % len(expected))
    return 0


def main_of_tree(arguments):
    """Checks a tree with every source rule (--update-manifest, of the
    committed lists of old, is taken and ignored)."""
    import check_sources  # pylint: disable=import-outside-toplevel
    return check_sources.main([argument for argument in arguments if argument != "--update-manifest"])


def main():
    arguments = sys.argv[1:]
    if arguments == ["--self-test"]:
        return self_test()
    return main_of_tree(arguments)


if __name__ == "__main__":
    sys.exit(main())
