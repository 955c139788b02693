"""What the source checks share: the tools, the shape of a finding, and the
compile database as clang reads it (a unity batch's members each with the
batch's flags).

check_sources.py runs the rules over the tree; check_coroutines.py and
check_dangling_views.py hold one rule each with its confirmation and its
self-test. All three import this module, and nothing here imports them.
"""

import hashlib
import json
import os
import re
import shlex
import subprocess

TIDY = "clang-tidy-16"
QUERY = "clang-query-16"
FINDING = re.compile(r"^(?P<path>[^:\s]+):(?P<line>\d+):(?P<column>\d+): (?P<kind>warning|error): (?P<text>.*)$")
UNITY_SOURCE = re.compile(r"/Unity/unity_[0-9]+_cxx\.cxx$")
UNITY_MEMBER = re.compile(r'^#include "([^"]+)"$', re.MULTILINE)


def tool_salt(*parts):
    """A digest of a rule's own text and clang-tidy's major version: what a
    clean verdict depends on besides the file's text (a distribution's build
    label changes no verdict)."""
    digest = hashlib.sha256("".join(parts).encode())
    version = subprocess.run([TIDY, "--version"], capture_output=True, text=True, check=False).stdout
    major = re.search(r"version (\d+)", version)
    digest.update((major.group(1) if major else version).encode())
    return digest.hexdigest()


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


def fixture_lines(findings, fixture):
    """The lines of `fixture` that `findings` report."""
    reported = set()
    for line in findings:
        match = FINDING.match(line)
        if match and os.path.realpath(match["path"]) == os.path.realpath(fixture):
            reported.add(int(match["line"]))
    return reported


def marked_lines(fixture):
    """The lines of a fixture marked `// reported`."""
    with open(fixture, encoding="utf-8") as source:
        return {number for number, text in enumerate(source.read().split("\n"), 1) if "// reported" in text}
