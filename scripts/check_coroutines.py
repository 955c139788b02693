#!/usr/bin/env python3
"""Runs clang-tidy's coroutine-parameter check over every source that holds a
coroutine that can suspend (a file with `co_await` or `co_yield`), in
parallel, and fails on a finding. (A coroutine whose only keyword is
`co_return` runs to its end at once with the eager tasks used here.)

A coroutine that takes a parameter by reference reads freed memory once its
caller's temporary is gone; an optimised build shows it only sometimes, so a
tool checks it instead of the eye.

Files already found clean are not parsed again: scripts/coroutine_clean.txt
(committed) and build/coroutine-check/clean.txt (this checkout's own) list the
content hashes of clean files. A file whose text is new, so every file with
a new or changed coroutine, is always checked. A header that holds a
coroutine is checked through a source that includes it. The hashes also
cover this script, .clang-tidy and the clang-tidy version: a change of any of
them checks everything again.

Usage: check_coroutines.py [--update-manifest] <source root> <build dir> [file...]
The build directory must hold compile_commands.json. --update-manifest
rewrites the committed list with the hashes of every current file found
clean (commit it with the change). With files given, only those are checked
and nothing is recorded.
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


def check_salt(root):
    """What a clean verdict also depends on besides the file's own text."""
    digest = hashlib.sha256(CHECK.encode())
    for path in (os.path.abspath(__file__), os.path.join(root, ".clang-tidy")):
        with open(path, "rb") as source:
            digest.update(source.read())
    version = subprocess.run([TIDY, "--version"], capture_output=True, text=True, check=False).stdout
    digest.update(version.encode())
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


def includer_of(header, commands):
    """A built source that includes `header` directly, if any."""
    name = os.path.basename(header)
    pattern = re.compile(r'^\s*#\s*include\s*[<"]([^">]*\b' + re.escape(name) + r')[">]', re.MULTILINE)
    for path in sorted(commands):
        with open(path, encoding="utf-8", errors="replace") as source:
            included = pattern.findall(source.read())
        for text in included:
            for folder in include_dirs(commands[path]):
                if os.path.realpath(os.path.join(folder, text)) == header:
                    return path
    return None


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
    arguments = sys.argv[1:]
    update = "--update-manifest" in arguments
    arguments = [argument for argument in arguments if argument != "--update-manifest"]
    if len(arguments) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = os.path.realpath(arguments[0])
    build = os.path.realpath(arguments[1])
    chosen = [os.path.realpath(path) for path in arguments[2:]]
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

    salt = check_salt(root)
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
            source = includer_of(path, commands)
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
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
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
