#!/usr/bin/env python3
"""Runs the source rules clang can check over our C++, one clang-tidy parse
per compiled unit, and fails on a finding:

- the naming rule of .clang-tidy (readability-identifier-naming) over
  app/, macos/, bench/ and tests/ (updater/ keeps the snake_case names of
  the installer's steps: its .clang-tidy drops the rule, and so does this
  check);
- no coroutine takes a parameter by reference (check_coroutines.py tells
  how each finding is confirmed on clang's AST);
- no view outlives the text it looks into (check_dangling_views.py).

A unit is a source the build compiles: a unity batch is parsed once for its
members, so the Qt headers they share are read once. Each header of the
tree is checked through a unit that includes it, with --header-filter
reporting each finding once. The clang-query confirmations run in one
second parse, only for a unit with a coroutine finding or one whose sources
name a view class (in their own text or a header of the tree they include
directly).

Files already found clean are not parsed again. Their hashes (salted with
the checks, .clang-tidy and clang-tidy's major version; each covering the
file and the headers of the tree it includes directly) are kept in a
per-user cache, ${XDG_CACHE_HOME:-~/.cache}/qel-checks/clean.txt, shared by
every checkout of the user, as ccache's is. Nothing of it is committed: a
fresh machine checks everything once.

Usage: check_sources.py [--jobs N] [--no-cache] <source root> <build dir> [file...]
       check_sources.py --self-test
The build directory must hold compile_commands.json. With files given, only
the units holding them are checked and nothing is recorded. --jobs sets how
many units are parsed at once (all cores by default); --no-cache checks
everything and records nothing. --self-test checks the naming fixture
scripts/naming_fixture.cpp, whose lines marked `// reported` are exactly the
ones the naming rule must report.
"""

import concurrent.futures
import contextlib
import fcntl
import hashlib
import json
import os
import re
import resource
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_coroutines as coroutines  # noqa: E402
import check_dangling_views as views  # noqa: E402

TIDY = "clang-tidy-16"
CLANG = "clang++-16"
QUERY = "clang-query-16"
NAMING = "readability-identifier-naming"
CHECKS = "-*,%s,%s,%s" % (NAMING, coroutines.CHECK, views.CHECK)
# Raise it with any change that could turn a clean verdict into a finding.
VERDICT_VERSION = "1"
FOLDERS = ("app", "macos", "bench", "tests", "updater")
NAMING_FOLDERS = ("app", "macos", "bench", "tests")
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "naming_fixture.cpp")
FINDING = coroutines.FINDING
SUSPENDS = re.compile(rb"\bco_(await|yield)\b")
INCLUDE = re.compile(rb'^\s*#\s*include\s*[<"]([^">]+)[">]', re.MULTILINE)
# The cache keeps this many of the latest clean hashes (a few checkouts' worth).
CACHE_LINES = 60000


def cache_path():
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "qel-checks", "clean.txt")


@contextlib.contextmanager
def locked(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".lock", "w", encoding="utf-8") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield


def read_cache(path):
    try:
        with open(path, encoding="utf-8") as cache:
            return [line.split()[0] for line in cache if line.strip() and not line.startswith("#")]
    except OSError:
        return []


def record_clean(path, hashes):
    """Adds `hashes` to the cache; another checkout may write at the same time."""
    with locked(path):
        kept = [digest for digest in read_cache(path) if digest not in hashes]
        lines = (kept + sorted(hashes))[-CACHE_LINES:]
        with open(path + ".tmp", "w", encoding="utf-8") as cache:
            cache.write("# Hashes of files scripts/check_sources.py found clean, oldest first.\n")
            cache.writelines(digest + "\n" for digest in lines)
        os.replace(path + ".tmp", path)


def check_salt(root):
    """What a clean verdict depends on besides the files' texts, or None when
    .clang-tidy's view classes are not the matcher's."""
    with open(os.path.join(root, ".clang-tidy"), "rb") as config:
        text = config.read()
    if ("HandleClasses, value: '%s'" % views.HANDLE_CLASSES).encode() not in text:
        return None
    digest = hashlib.sha256((CHECKS + VERDICT_VERSION + coroutines.check_salt() + views.check_salt()).encode())
    digest.update(text)
    return digest.hexdigest()


class Tree:
    """Our sources and headers and which of them each includes."""

    def __init__(self, root, commands):
        self.root = root
        folders = set()
        for command in commands.values():
            folders.update(folder for folder in map(os.path.realpath, coroutines.include_dirs(command)[1:])
                           if folder.startswith(root + os.sep) and not self.generated(folder))
        self.search = sorted(folders)
        self.texts = {}
        for folder in FOLDERS:
            for directory, _, names in os.walk(os.path.join(root, folder)):
                for name in names:
                    if name.endswith((".cpp", ".h")):
                        path = os.path.join(directory, name)
                        with open(path, "rb") as source:
                            self.texts[path] = source.read()
        self.includes = {path: self._resolve(path, text) for path, text in self.texts.items()}

    def generated(self, path):
        return path.startswith(os.path.join(self.root, "build") + os.sep) or "/build/" in path

    def _resolve(self, path, text):
        found = []
        for name in INCLUDE.findall(text):
            name = name.decode(errors="replace")
            for folder in [os.path.dirname(path)] + self.search:
                candidate = os.path.realpath(os.path.join(folder, name))
                if candidate in self.texts:
                    found.append(candidate)
                    break
        return found

    def closure(self, paths):
        seen = set()
        stack = [path for path in paths if path in self.texts]
        while stack:
            path = stack.pop()
            if path not in seen:
                seen.add(path)
                stack.extend(self.includes[path])
        return seen

    def file_hash(self, salt, path):
        digest = hashlib.sha256(salt.encode())
        digest.update(hashlib.sha256(self.texts[path]).digest())
        for header in sorted(set(self.includes[path])):
            digest.update(hashlib.sha256(self.texts[header]).digest())
        return digest.hexdigest()


def units_of(root, entries, tree):
    """Each compiled unit of our sources: its path and the sources it compiles."""
    prefixes = tuple(os.path.join(root, folder) + os.sep for folder in FOLDERS)
    units = {}
    for entry in entries:
        path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        if coroutines.UNITY_SOURCE.search(path):
            with open(path, encoding="utf-8") as batch:
                members = [os.path.realpath(member) for member in coroutines.UNITY_MEMBER.findall(batch.read())]
        elif path.startswith(prefixes) and not tree.generated(path):
            members = [path]
        else:
            continue
        members = [member for member in members if member in tree.texts]
        if members:
            units.setdefault(path, members)
    return units


def language_of(arguments):
    """What a precompiled header must share with a unit: the standard, the
    position-independence and optimisation levels (the last of each wins)."""
    kept = {}
    for argument in arguments:
        for kind in ("-std=", "-fPIC", "-fPIE", "-fpic", "-fpie", "-O"):
            if argument.startswith(kind):
                kept["-f" if kind.startswith("-f") else kind] = argument
    return tuple(sorted(kept.values()))


def precompile(root, work, commands, units, jobs):
    """One clang precompiled header of cmake/qel_pch.h (the std, QtCore and
    JSON headers nearly every unit reads first) per language of the units,
    with the macros and system folders all of them share. Returns the
    --extra-arg options of each unit; a unit whose header fails to build
    parses without one."""
    groups = {}
    for unit in units:
        groups.setdefault(language_of(commands[unit]["arguments"]), []).append(unit)
    header = os.path.join(root, "cmake", "qel_pch.h")

    def shared(group, arguments_of):
        common = arguments_of(commands[group[0]]["arguments"])
        for unit in group[1:]:
            found = arguments_of(commands[unit]["arguments"])
            common = [item for item in common if item in found]
        return common

    def build(index, language):
        output = os.path.join(work, "common-%d.pch" % index)
        process = subprocess.run(
            [CLANG, "-x", "c++-header"] + list(language) + defines[language] + folders[language]
            + [header, "-o", output], capture_output=True, text=True, check=False)
        return language, output if process.returncode == 0 else None

    def macros(arguments):
        return [item for item in arguments if item.startswith("-D")]

    def system_folders(arguments):
        return [arguments[at + 1] for at, item in enumerate(arguments[:-1]) if item == "-isystem"]

    defines = {}
    folders = {}
    for language, group in groups.items():
        defines[language] = shared(group, macros)
        folders[language] = [item for folder in shared(group, system_folders) for item in ("-isystem", folder)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        built = dict(pool.map(lambda item: build(*item), enumerate(groups)))
    extra = {}
    for language, group in groups.items():
        for unit in group:
            extra[unit] = [] if built[language] is None else ["--extra-arg=-include-pch",
                                                              "--extra-arg=" + built[language]]
    return extra


def check_unit(root, database, unit, header_filter, names_view, extra, suspending):
    """The findings in one unit and whether it could not be checked; a unit
    that fails with the precompiled header is parsed again without it."""
    found = run_unit(root, database, unit, header_filter, names_view, extra, suspending)
    if found[2] and extra:
        return run_unit(root, database, unit, header_filter, names_view, [], suspending)
    return found


def run_unit(root, database, unit, header_filter, names_view, extra, suspending):
    """The findings in one unit and whether it could not be checked.
    `suspending` holds the files with a co_await or co_yield: a coroutine
    with co_return alone runs to its end before its caller goes on (the
    tasks here are eager), so its reference parameters are safe."""
    named = tuple(os.path.join(root, folder) + os.sep for folder in NAMING_FOLDERS)
    tidy = subprocess.run(
        [TIDY, "-p", database, "--quiet", "--checks=" + CHECKS, "--header-filter=" + header_filter] + extra + [unit],
        capture_output=True, text=True, cwd=root, check=False)
    findings = []
    candidates = []
    failed = False
    for line in tidy.stdout.splitlines() + tidy.stderr.splitlines():
        match = FINDING.match(line)
        if not match:
            continue
        path = os.path.realpath(match["path"])
        if coroutines.CHECK in match["text"]:
            if path not in suspending:
                continue
            candidates.append(((path, int(match["line"]), int(match["column"])), line))
        elif match["kind"] == "error":
            findings.append(line)
            failed = True
        elif views.CHECK in match["text"] or (NAMING in match["text"] and path.startswith(named)):
            findings.append(line)
    if tidy.returncode != 0 and not failed and not findings and not candidates:
        findings.append(unit + ": " + TIDY + " failed: " + (tidy.stderr.strip() or tidy.stdout.strip()))
        failed = True
    if failed or not (candidates or names_view):
        return unit, findings + [line for _, line in candidates], failed
    # The confirmations, in one more parse.
    command = [QUERY, "-p", database] + extra + [unit, "-c", "set output diag", "-c", "set bind-root false"]
    if candidates:
        command += ["-c", "match " + coroutines.COROUTINE_REFERENCE_PARAMETER]
    if names_view:
        command += ["-c", "match " + views.VIEW_OF_TEMPORARY]
    query = subprocess.run(command, capture_output=True, text=True, check=False)
    if query.returncode != 0 or "Error parsing" in query.stdout + query.stderr:
        return unit, findings + [unit + ": " + QUERY + " failed"] + [line for _, line in candidates], True
    confirmed = set()
    for line in query.stdout.splitlines():
        match = coroutines.BOUND.match(line)
        if match:
            confirmed.add(coroutines.location(match["path"], match["line"], match["column"]))
        match = views.BOUND.match(line)
        if match and re.match(header_filter, os.path.realpath(match["path"])):
            findings.append("%s:%s:%s: warning: the view outlives the temporary it looks into [view-of-temporary]"
                            % (match["path"], match["line"], match["column"]))
    findings += [line for where, line in candidates if where in confirmed]
    return unit, findings, False


def self_test():
    """Checks the naming fixture and compares the reported lines with its marks."""
    with open(FIXTURE, encoding="utf-8") as source:
        expected = {number for number, text in enumerate(source.read().split("\n"), 1) if "// reported" in text}
    root = os.path.dirname(os.path.dirname(FIXTURE))
    with tempfile.TemporaryDirectory() as database:
        with open(os.path.join(database, "compile_commands.json"), "w", encoding="utf-8") as commands:
            json.dump([{"directory": database, "file": FIXTURE,
                        "arguments": ["clang++", "-std=c++20", "-fsyntax-only", FIXTURE]}], commands)
        # The root's .clang-tidy holds the rule's options.
        process = subprocess.run([TIDY, "-p", database, "--quiet", "--checks=-*," + NAMING, FIXTURE],
                                 capture_output=True, text=True, cwd=root, check=False)
    found = set()
    for line in process.stdout.splitlines():
        match = FINDING.match(line)
        if match and os.path.realpath(match["path"]) == os.path.realpath(FIXTURE):
            print(line)
            found.add(int(match["line"]))
    if found != expected:
        print("Naming check self-test failed: expected lines %s, reported %s" % (sorted(expected), sorted(found)))
        return 1
    print("Naming check self-test: the %d misnamed declarations reported, nothing else." % len(expected))
    return 0


def read_command_line(arguments):
    """(use the cache, jobs, root, build, chosen files, compile database
    entries), or None after printing the usage."""
    use_cache = "--no-cache" not in arguments
    arguments = [argument for argument in arguments if argument != "--no-cache"]
    jobs = os.cpu_count() or 2
    if "--jobs" in arguments:
        at = arguments.index("--jobs")
        jobs = int(arguments[at + 1])
        del arguments[at:at + 2]
    if len(arguments) < 2:
        print(__doc__, file=sys.stderr)
        return None
    root = os.path.realpath(arguments[0])
    build = os.path.realpath(arguments[1])
    chosen = [os.path.realpath(path) for path in arguments[2:]]
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as database_file:
        entries = json.load(database_file)
    return use_cache, jobs, root, build, chosen, entries


def main(arguments):
    if arguments == ["--self-test"]:
        return self_test()
    command_line = read_command_line(arguments)
    if command_line is None:
        return 2
    use_cache, jobs, root, build, chosen, entries = command_line
    started = time.monotonic()
    work = os.path.join(build, "source-check")
    commands = coroutines.write_database(entries, work)
    tree = Tree(root, commands)
    units = units_of(root, entries, tree)
    salt = check_salt(root)
    if salt is None:
        print("Source check: the view classes of .clang-tidy differ from check_dangling_views.py's VIEW_CLASSES",
              file=sys.stderr)
        return 1
    cache = cache_path()
    known = set(read_cache(cache)) if use_cache and not chosen else set()

    closures = {unit: tree.closure(members) for unit, members in units.items()}
    hashes = {path: tree.file_hash(salt, path) for path in set().union(*closures.values())} if closures else {}
    if chosen:
        missing = [path for path in chosen if not any(path in members for members in units.values())]
        if missing:
            print("No compiled unit holds: " + " ".join(missing), file=sys.stderr)
            return 1
        runs = [unit for unit, members in units.items() if set(members) & set(chosen)]
    else:
        runs = [unit for unit, members in units.items() if any(hashes[path] not in known for path in members)]
        covered = set().union(*(closures[unit] for unit in runs)) if runs else set()
        # A changed header is checked through the smallest unit that includes it.
        for header in sorted(path for path in hashes if hashes[path] not in known and path not in covered):
            unit = min((unit for unit in units if header in closures[unit]),
                       key=lambda unit: (len(closures[unit]), unit))
            runs.append(unit)
            covered |= closures[unit]
        unbuilt = sorted(path for path in tree.texts if path.endswith(".cpp") and path not in hashes)
        if unbuilt:
            folders = sorted({os.path.dirname(os.path.relpath(path, root)) for path in unbuilt})
            print("Source check: %d source(s) no target of this build compiles, not checked, in: %s"
                  % (len(unbuilt), " ".join(folders)))

    header_filter = "^" + re.escape(root) + "/(" + "|".join(FOLDERS) + ")/"
    findings = set()
    failed_any = False
    clean = set()
    extra = precompile(root, work, commands, runs, jobs) if runs else {}
    suspending = {path for path, text in tree.texts.items() if SUSPENDS.search(text)}
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        pending = [pool.submit(check_unit, root, work, unit, header_filter,
                               any(views.VIEW_WORDS.search(tree.texts[path]) for member in units[unit]
                                   for path in [member] + tree.includes[member]), extra[unit],
                               suspending)
                   for unit in runs]
        for run in concurrent.futures.as_completed(pending):
            unit, found, failed = run.result()
            findings.update(found)
            failed_any = failed_any or failed
            if failed:
                continue
            dirty = {os.path.realpath(FINDING.match(line)["path"]) for line in found if FINDING.match(line)}
            clean.update(hashes[path] for path in closures[unit] if path not in dirty)

    if use_cache and not chosen and clean - known:
        record_clean(cache, clean - known)

    for line in sorted(findings):
        print(line)
    seconds = time.monotonic() - started
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = usage.ru_utime + usage.ru_stime
    if findings or failed_any:
        print("Source check: %d finding(s) in %d unit(s) parsed (%.0f s, %.0f CPU-s). Names: types CamelCase, "
              "functions and members camelBack, private ones with a leading underscore; a coroutine takes every "
              "parameter by value; a view never outlives its text." % (len(findings), len(runs), seconds, cpu))
        return 1
    print("Source check: %d unit(s) parsed in %.0f s (%.0f CPU-s), %d of %d file(s) known clean before."
          % (len(runs), seconds, cpu, sum(digest in known for digest in hashes.values()), len(hashes)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
