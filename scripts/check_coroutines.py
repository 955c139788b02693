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

Files already found clean are not parsed again: scripts/coroutine_clean.txt
(committed) and build/coroutine-check/clean.txt (this checkout's own) list the
content hashes of clean files. A file whose text is new, so every file with
a new or changed coroutine, is always checked. A header that holds a
coroutine is checked through a source that includes it. The hashes also
cover VERDICT_VERSION below, the matcher and clang-tidy's major version: a
change of any of them checks everything again.

Usage: check_coroutines.py [--update-manifest] [--jobs N] <source root> <build dir> [file...]
       check_coroutines.py --self-test
The build directory must hold compile_commands.json. --update-manifest
rewrites the committed list with the hashes of every current file found
clean (commit it with the change). With files given, only those are checked
and nothing is recorded. --jobs sets how many files are parsed at once (all
cores by default). --self-test checks the fixture
scripts/coroutine_params_fixture.cpp, whose lines marked `// reported` are
exactly the ones the check must report.
"""

import concurrent.futures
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
FOLDERS = ("app", "tests", "macos", "bench")
KEYWORDS = re.compile(rb"\bco_(await|yield)\b")
MANIFEST = os.path.join("scripts", "coroutine_clean.txt")
FINDING = re.compile(r"^(?P<path>[^:\s]+):(?P<line>\d+):(?P<column>\d+): (?P<kind>warning|error): (?P<text>.*)$")


def coroutine_files(root):
    """Every source and header below FOLDERS that holds a suspension keyword."""
    found = []
    for folder in FOLDERS:
        for directory, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(directory, name)
                with open(path, "rb") as source:
                    if KEYWORDS.search(source.read()):
                        found.append(path)
    return sorted(found)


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


def content_hash(salt, path):
    digest = hashlib.sha256(salt.encode())
    with open(path, "rb") as source:
        digest.update(source.read())
    return digest.hexdigest()


def read_manifest(path):
    """The hashes a manifest lists (one "<hash> <path>" a line)."""
    try:
        with open(path, encoding="utf-8") as manifest:
            return {line.split()[0] for line in manifest if line.strip() and not line.startswith("#")}
    except OSError:
        return set()


def write_manifest(path, root, entries):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".tmp", "w", encoding="utf-8") as manifest:
        manifest.write("# Files the coroutine check found clean: content hash, then path.\n")
        manifest.write("# Written by scripts/check_coroutines.py --update-manifest.\n")
        for file_path, digest in sorted(entries.items()):
            manifest.write("%s %s\n" % (digest, os.path.relpath(file_path, root)))
    os.replace(path + ".tmp", path)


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
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.MULTILINE)


def includer_of(header, commands, root):
    """A built source that includes `header`, directly or through other
    headers of the tree (the fewest steps first), if any."""
    search = set()
    for command in commands.values():
        search.update(include_dirs(command)[1:])
    files = set(commands)
    for folder in FOLDERS:
        for directory, _, names in os.walk(os.path.join(root, folder)):
            files.update(os.path.join(directory, name) for name in names if name.endswith((".cpp", ".h")))
    includes = {}
    for path in files:
        with open(path, encoding="utf-8", errors="replace") as source:
            includes[path] = INCLUDE.findall(source.read())

    def resolves(path, text, targets):
        folders = [os.path.dirname(path)] + sorted(search)
        if path in commands:
            folders = include_dirs(commands[path])
        return any(os.path.realpath(os.path.join(folder, text)) in targets for folder in folders)

    seen = {header}
    targets = {header}
    while targets:
        names = {os.path.basename(target) for target in targets}
        found = sorted(path for path in files - seen
                       if any(os.path.basename(text) in names and resolves(path, text, targets)
                              for text in includes[path]))
        for path in found:
            if path in commands:
                return path
        seen.update(found)
        targets = set(found)
    return None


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


def read_command_line(arguments, usage):
    """The command line both checks take: [--update-manifest] [--jobs N]
    <source root> <build dir> [file...]. Returns (update, jobs, root, build,
    chosen files, compile database entries), or None after printing `usage`."""
    update = "--update-manifest" in arguments
    arguments = [argument for argument in arguments if argument != "--update-manifest"]
    jobs = os.cpu_count() or 2
    if "--jobs" in arguments:
        at = arguments.index("--jobs")
        jobs = int(arguments[at + 1])
        del arguments[at:at + 2]
    if len(arguments) < 2:
        print(usage, file=sys.stderr)
        return None
    root = os.path.realpath(arguments[0])
    build = os.path.realpath(arguments[1])
    chosen = [os.path.realpath(path) for path in arguments[2:]]
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as database_file:
        entries = json.load(database_file)
    return update, jobs, root, build, chosen, entries


def main():
    arguments = sys.argv[1:]
    if arguments == ["--self-test"]:
        return self_test()
    command_line = read_command_line(arguments, __doc__)
    if command_line is None:
        return 2
    update, jobs, root, build, chosen, entries = command_line

    work = os.path.join(build, "coroutine-check")
    commands = write_database(entries, work)

    salt = check_salt()
    committed_path = os.path.join(root, MANIFEST)
    local_path = os.path.join(work, "clean.txt")
    known = set() if chosen else read_manifest(committed_path) | read_manifest(local_path)

    files = chosen or coroutine_files(root)
    hashes = {path: content_hash(salt, path) for path in files}
    # What each parse covers: a source stands for itself, a header for a
    # source that includes it.
    runs = {}
    for path in files:
        if hashes[path] in known:
            continue
        if path.endswith(".h"):
            source = includer_of(path, commands, root)
            if source is None:
                print("Coroutine check: no built source includes " + os.path.relpath(path, root) + ", not checked")
                continue
        else:
            source = path
        if source not in commands:
            if chosen:
                print("No compile command for: " + source, file=sys.stderr)
                return 1
            # A source no target builds is no part of any program.
            print("Coroutine check: not built, not checked: " + os.path.relpath(source, root))
            continue
        runs.setdefault(source, []).append(path)

    header_filter = "^" + re.escape(root) + "/(" + "|".join(FOLDERS) + ")/"
    findings = set()
    failed_any = False
    clean = set()
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        pending = [pool.submit(run_one, root, work, source, header_filter) for source in runs]
        for run in concurrent.futures.as_completed(pending):
            source, found, failed = run.result()
            findings.update(found)
            failed_any = failed_any or failed
            if not found:
                clean.update(runs[source])

    if not chosen:
        now_clean = {path: hashes[path] for path in files if hashes[path] in known or path in clean}
        local = read_manifest(local_path) | {hashes[path] for path in clean}
        write_manifest(local_path, root, {path: digest for path, digest in hashes.items() if digest in local})
        if update:
            write_manifest(committed_path, root, now_clean)
        else:
            committed = read_manifest(committed_path)
            unrecorded = [path for path in now_clean if now_clean[path] not in committed]
            if unrecorded:
                print("Coroutine check: %d clean file(s) not yet in %s (parsed again on a fresh checkout); "
                      "scripts/check_coroutines.py --update-manifest records them." % (len(unrecorded), MANIFEST))

    for line in sorted(findings):
        print(line)
    if findings or failed_any:
        print("Coroutine check: %d finding(s) in %d file(s) checked; a coroutine takes every parameter by value."
              % (len(findings), len(runs)))
        return 1
    known_count = sum(hashes[path] in known for path in files)
    print("Coroutine check: %d file(s) parsed, %d known clean." % (len(runs), known_count))
    return 0


if __name__ == "__main__":
    sys.exit(main())
