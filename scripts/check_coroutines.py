#!/usr/bin/env python3
"""Runs clang-tidy's coroutine-parameter check over every source that holds a
coroutine (a file with `co_await`), in parallel, and fails on a finding.

A coroutine that takes a parameter by reference reads freed memory once its
caller's temporary is gone; an optimised build shows it only sometimes, so a
tool checks it instead of the eye.

Usage: check_coroutines.py <source root> <build dir> [file...]
The build directory must hold compile_commands.json. With files given, only
those are checked (and the result is not cached).
"""

import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys

CHECK = "cppcoreguidelines-avoid-reference-coroutine-parameters"
TIDY = "clang-tidy-16"
FOLDERS = ("app", "tests", "macos")
FINDING = re.compile(r"^(?P<path>[^:\s]+):(?P<line>\d+):(?P<column>\d+): (?P<kind>warning|error): (?P<text>.*)$")


def coroutine_sources(root):
    found = []
    for folder in FOLDERS:
        for directory, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                if not name.endswith(".cpp"):
                    continue
                path = os.path.join(directory, name)
                with open(path, encoding="utf-8", errors="replace") as source:
                    if "co_await" in source.read():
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


def project_headers_digest(root):
    digest = hashlib.sha256()
    for folder in FOLDERS:
        for directory, _, names in sorted(os.walk(os.path.join(root, folder))):
            for name in sorted(names):
                if name.endswith(".h"):
                    path = os.path.join(directory, name)
                    digest.update(path.encode())
                    with open(path, "rb") as header:
                        digest.update(header.read())
    return digest.hexdigest()


def is_implicit_member(path, line, column):
    """clang-tidy 16 reports every reference parameter inside a function whose
    body holds a `co_await` anywhere, so also the parameters of the implicit
    copy and move constructors of a lambda or a local class declared there
    (it points at the `[`, at the class name or at the keyword of an unnamed
    class). Those are no coroutine parameters."""
    try:
        with open(path, encoding="utf-8", errors="replace") as source:
            text = source.read().split("\n")[line - 1]
    except (OSError, IndexError):
        return False
    at = column - 1
    if text[at:at + 1] == "[":
        return True
    if re.match(r"(struct|class|union)\b", text[at:]):
        # An unnamed class: the finding points at its keyword.
        return True
    return re.search(r"\b(struct|class|union)\s+$", text[:at]) is not None


def run_one(root, database, path, header_filter):
    process = subprocess.run(
        [TIDY, "-p", database, "--quiet", "--checks=-*," + CHECK, "--header-filter=" + header_filter, path],
        capture_output=True, text=True, cwd=root, check=False)
    findings = []
    failed = False
    for line in process.stdout.splitlines() + process.stderr.splitlines():
        match = FINDING.match(line)
        if not match:
            continue
        if CHECK in match["text"]:
            if not is_implicit_member(match["path"], int(match["line"]), int(match["column"])):
                findings.append(line)
        elif match["kind"] == "error":
            # A file clang cannot parse is not checked: that fails too.
            findings.append(line)
            failed = True
    if process.returncode != 0 and not findings:
        findings.append(path + ": " + TIDY + " failed: " + (process.stderr.strip() or process.stdout.strip()))
        failed = True
    return path, findings, failed


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    root = os.path.realpath(sys.argv[1])
    build = os.path.realpath(sys.argv[2])
    chosen = [os.path.realpath(path) for path in sys.argv[3:]]
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as database_file:
        entries = json.load(database_file)

    work = os.path.join(build, "coroutine-check")
    os.makedirs(work, exist_ok=True)
    commands = {}
    for entry in entries:
        path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        if path not in commands:
            commands[path] = {"directory": entry["directory"], "file": path, "arguments": clang_command(entry)}
    with open(os.path.join(work, "compile_commands.json"), "w", encoding="utf-8") as database_file:
        json.dump(list(commands.values()), database_file)

    sources = chosen or coroutine_sources(root)
    missing = [path for path in sources if path not in commands]
    if chosen and missing:
        print("No compile command for: " + ", ".join(missing), file=sys.stderr)
        return 1
    # A source no target builds is no part of any program.
    for path in missing:
        print("Coroutine check: not built, not checked: " + os.path.relpath(path, root))
    sources = [path for path in sources if path in commands]

    # A file whose text, compile command and project headers are as at its
    # last clean run is not checked again.
    headers = project_headers_digest(root)
    config = open(os.path.join(root, ".clang-tidy"), "rb").read()

    def stamp_of(path):
        digest = hashlib.sha256(headers.encode() + config)
        digest.update(json.dumps(commands[path]["arguments"]).encode())
        with open(path, "rb") as source:
            digest.update(source.read())
        return digest.hexdigest()

    def stamp_path(path):
        return os.path.join(work, hashlib.sha256(path.encode()).hexdigest() + ".ok")

    pending = []
    for path in sources:
        stamp = stamp_path(path)
        if chosen or not os.path.exists(stamp) or open(stamp, encoding="utf-8").read() != stamp_of(path):
            pending.append(path)

    header_filter = "^" + re.escape(root) + "/(" + "|".join(FOLDERS) + ")/"
    findings = set()
    failed_any = False
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        runs = [pool.submit(run_one, root, work, path, header_filter) for path in pending]
        for run in concurrent.futures.as_completed(runs):
            path, found, failed = run.result()
            findings.update(found)
            failed_any = failed_any or failed
            if not found and not chosen:
                with open(stamp_path(path), "w", encoding="utf-8") as stamp:
                    stamp.write(stamp_of(path))

    for line in sorted(findings):
        print(line)
    if findings or failed_any:
        print("Coroutine check: %d finding(s) in %d file(s) checked; a coroutine takes every parameter by value."
              % (len(findings), len(pending)))
        return 1
    print("Coroutine check: %d file(s) checked, %d unchanged." % (len(pending), len(sources) - len(pending)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
