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
every checkout of the user, as ccache's is.

The repository also records the commit whose tree was last found clean
whole (scripts/sources_checked_at, with the checks' salt then). A file the
tree has not changed since that commit, nor any header of the tree it
includes directly, counts as clean while the salt is the same: a fresh
machine parses only the units of what changed since. A change to generated
code alone (a folder named generated/, rewritten with the catalogue) makes
nothing to parse there. `--record` renews the
record: it checks the whole tree (through the cache) and, when it is clean
and nothing checked differs from HEAD, writes HEAD there, to be committed.

Usage: check_sources.py [--jobs N] [--full | --record | --no-cache] <source root> <build dir> [file...]
       check_sources.py --self-test | --self-test-changed
The build directory must hold compile_commands.json. With files given, only
the units holding them are checked and nothing is recorded. --jobs sets how
many units are parsed at once (all cores by default); --full checks every
file the cache does not know clean, whatever the record says; --no-cache
checks everything and records nothing. --self-test checks the naming fixture
scripts/naming_fixture.cpp, whose lines marked `// reported` are exactly the
ones the naming rule must report. --self-test-changed checks, in a small
repository of its own, that the three rules still report the marked lines
of their fixtures when those files changed since the recorded commit, and
that an unchanged file is not parsed.
"""

import concurrent.futures
import contextlib
import fcntl
import hashlib
import json
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_coroutines as coroutines  # noqa: E402
import check_dangling_views as views  # noqa: E402
import source_rules as rules  # noqa: E402
from source_rules import FINDING, QUERY, TIDY  # noqa: E402

CLANG = "clang++-16"
NAMING = "readability-identifier-naming"
CHECKS = "-*,%s,%s,%s" % (NAMING, coroutines.CHECK, views.CHECK)
# Raise it with any change that could turn a clean verdict into a finding.
VERDICT_VERSION = "1"
FOLDERS = ("app", "macos", "bench", "tests", "updater")
NAMING_FOLDERS = ("app", "macos", "bench", "tests")
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "naming_fixture.cpp")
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


RECORD = os.path.join("scripts", "sources_checked_at")


def git(root, *arguments):
    """git's output in `root`, or None when it fails."""
    try:
        process = subprocess.run(["git", "-C", root] + list(arguments), capture_output=True, text=True, check=False)
    except OSError:
        return None
    return process.stdout if process.returncode == 0 else None


def read_record(root):
    """(commit, salt) of the last whole clean check, or None."""
    try:
        with open(os.path.join(root, RECORD), encoding="utf-8") as record:
            for line in record:
                fields = line.split()
                if len(fields) == 2 and not line.startswith("#"):
                    return fields[0], fields[1]
    except OSError:
        pass
    return None


def write_record(root, commit, salt):
    with open(os.path.join(root, RECORD), "w", encoding="utf-8") as record:
        record.write("# The commit whose tree scripts/check_sources.py last found clean whole, and the checks'\n"
                     "# salt then; renewed by `python3 scripts/check_sources.py --record . build`.\n")
        record.write("%s %s\n" % (commit, salt))


def changed_since(root, commit):
    """The files of the tree that differ from `commit` (tracked or not), or
    None when that commit is not at hand (a shallow clone, no git)."""
    top = git(root, "rev-parse", "--show-toplevel")
    if top is None or git(root, "cat-file", "-e", commit + "^{commit}") is None:
        return None
    changed = git(root, "diff", "--name-only", "--no-renames", "-z", commit, "--")
    untracked = git(root, "ls-files", "--others", "--exclude-standard", "-z", "--full-name")
    if changed is None or untracked is None:
        return None
    top = top.strip()
    return {os.path.realpath(os.path.join(top, name)) for name in (changed + untracked).split("\0") if name}


def unchanged_files(root, tree, salt):
    """The files of the tree that count as clean by the record: unchanged
    since its commit, with the headers they include directly, under the
    same salt. Also a note saying so (empty when the record is not used)."""
    record = read_record(root)
    if record is None or record[1] != salt:
        return set(), ""
    changed = changed_since(root, record[0])
    if changed is None:
        return set(), ""
    # Code a tool writes (the folders named generated/, as check_format.sh
    # leaves them) changes with every catalogue edit and is many sources'
    # direct include: its change alone makes nothing to parse. The whole
    # check, the cache's or --record's, still reads it.
    changed = {path for path in changed if "%sgenerated%s" % (os.sep, os.sep) not in path}
    unchanged = {path for path in tree.texts
                 if path not in changed and not any(header in changed for header in tree.includes[path])}
    return unchanged, "; %d unchanged since the whole check at %s" % (len(unchanged), record[0][:12])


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
            folders.update(folder for folder in map(os.path.realpath, rules.include_dirs(command)[1:])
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
        if rules.UNITY_SOURCE.search(path):
            with open(path, encoding="utf-8") as batch:
                members = [os.path.realpath(member) for member in rules.UNITY_MEMBER.findall(batch.read())]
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
            confirmed.add(rules.location(match["path"], match["line"], match["column"]))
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


def self_test_changed():
    """The tree check on a small repository: its first commit recorded as
    checked clean, then the three fixtures added and two headers changed,
    one generated. The check must report each fixture's marked lines under
    its rule, and a misnamed function in a source whose header changed; it
    must not parse a source changed since the record only in its generated
    header."""
    scripts = os.path.dirname(FIXTURE)
    fixtures = {
        "naming.cpp": (FIXTURE, lambda text: NAMING in text),
        "coroutines.cpp": (coroutines.FIXTURE, lambda text: coroutines.CHECK in text),
        "views.cpp": (views.FIXTURE, lambda text: views.CHECK in text or "view-of-temporary" in text),
    }
    qt = subprocess.run(["pkg-config", "--cflags", "Qt6Core"], capture_output=True, text=True,
                        check=True).stdout.split()
    with tempfile.TemporaryDirectory() as work:
        root = os.path.join(work, "tree")
        build = os.path.join(work, "build")
        app = os.path.join(root, "app")
        for folder in (os.path.join(app, "generated"), os.path.join(root, "scripts"), build):
            os.makedirs(folder)
        shutil.copy(os.path.join(os.path.dirname(scripts), ".clang-tidy"), root)
        sources = {
            # Recorded clean and left alone but for its generated header:
            # not parsed, so its misnamed function goes unreported.
            "generated/names.h": "#pragma once\n",
            "settled.cpp": '#include "generated/names.h"\nint Settled_value() { return 1; }\n',
            "shared.h": "#pragma once\nint sharedValue();\n",
            # Its header changes below: parsed, its misnamed function reported.
            "reader.cpp": '#include "shared.h"\nint Reader_value() { return sharedValue(); }\n',
        }
        for name, text in sources.items():
            with open(os.path.join(app, name), "w", encoding="utf-8") as source:
                source.write(text)

        def commit(message):
            subprocess.run(["git", "-C", root, "add", "-A"], check=True)
            subprocess.run(["git", "-C", root, "-c", "user.name=check", "-c", "user.email=check@localhost",
                            "commit", "-q", "-m", message], check=True)

        subprocess.run(["git", "init", "-q", root], check=True)
        commit("first")
        write_record(root, git(root, "rev-parse", "HEAD").strip(), check_salt(root))
        commit("recorded")
        for name, (fixture, _) in fixtures.items():
            shutil.copy(fixture, os.path.join(app, name))
        for header in ("shared.h", "generated/names.h"):
            with open(os.path.join(app, header), "a", encoding="utf-8") as text:
                text.write("int otherValue();\n")
        with open(os.path.join(build, "compile_commands.json"), "w", encoding="utf-8") as commands:
            json.dump([{"directory": build, "file": os.path.join(app, name),
                        "arguments": ["clang++", "-std=c++20", "-fPIC"] + qt + ["-c", os.path.join(app, name)]}
                       for name in sorted(sources) + sorted(fixtures) if name.endswith(".cpp")], commands)
        environment = dict(os.environ, XDG_CACHE_HOME=os.path.join(work, "cache"))
        process = subprocess.run([sys.executable, os.path.abspath(__file__), "--jobs", "2", root, build],
                                 capture_output=True, text=True, env=environment, check=False)
    print(process.stdout + process.stderr)
    reported = {}
    for line in process.stdout.splitlines():
        match = FINDING.match(line)
        if match:
            reported.setdefault(os.path.basename(match["path"]), []).append((int(match["line"]), match["text"]))
    failures = []
    for name, (fixture, rule) in fixtures.items():
        with open(fixture, encoding="utf-8") as source:
            expected = {number for number, text in enumerate(source.read().split("\n"), 1) if "// reported" in text}
        found = {number for number, text in reported.get(name, []) if rule(text)}
        if found != expected:
            failures.append("%s: expected lines %s, reported %s" % (name, sorted(expected), sorted(found)))
    if [number for number, text in reported.get("reader.cpp", []) if NAMING in text] != [2]:
        failures.append("reader.cpp, whose header changed: its misnamed function not reported")
    if "settled.cpp" in reported:
        failures.append("settled.cpp, changed since the record only in its generated header, was parsed")
    if process.returncode != 1:
        failures.append("the check exited with %d, not 1" % process.returncode)
    if failures:
        print("Changed-file check self-test failed:\n  " + "\n  ".join(failures))
        return 1
    print("Changed-file check self-test: the fixtures' findings and the changed header's reader reported, "
          "the source changed only in generated code not parsed.")
    return 0


def read_command_line(arguments):
    """(mode, jobs, root, build, chosen files, compile database entries),
    or None after printing the usage. The mode is "changed" (the default),
    "full", "record" or "no-cache"."""
    modes = [argument[2:] for argument in arguments if argument in ("--full", "--record", "--no-cache")]
    if len(modes) > 1:
        print(__doc__, file=sys.stderr)
        return None
    mode = modes[0] if modes else "changed"
    arguments = [argument for argument in arguments if argument not in ("--full", "--record", "--no-cache")]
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
    if chosen and mode == "record":
        print("--record checks the whole tree: no files after the build directory", file=sys.stderr)
        return None
    return mode, jobs, root, build, chosen, entries


def main(arguments):
    if arguments == ["--self-test"]:
        return self_test()
    if arguments == ["--self-test-changed"]:
        return self_test_changed()
    command_line = read_command_line(arguments)
    if command_line is None:
        return 2
    mode, jobs, root, build, chosen, entries = command_line
    use_cache = mode != "no-cache"
    started = time.monotonic()
    head = None
    if mode == "record":
        # What is checked must be HEAD's tree, for HEAD to be recorded.
        head = git(root, "rev-parse", "HEAD")
        dirty = git(root, "status", "--porcelain", "--", *FOLDERS, ".clang-tidy", "scripts")
        if head is None or dirty is None or dirty.strip():
            print("Source check: not recorded: the sources differ from HEAD (commit them first):\n"
                  + (dirty or "no git"), file=sys.stderr)
            return 1
        head = head.strip()
    work = os.path.join(build, "source-check")
    commands = rules.write_database(entries, work)
    tree = Tree(root, commands)
    units = units_of(root, entries, tree)
    salt = check_salt(root)
    if salt is None:
        print("Source check: the view classes of .clang-tidy differ from check_dangling_views.py's VIEW_CLASSES",
              file=sys.stderr)
        return 1
    cache = cache_path()
    known = set(read_cache(cache)) if use_cache and not chosen else set()
    unchanged, unchanged_note = unchanged_files(root, tree, salt) if mode == "changed" and not chosen else (set(), "")

    closures = {unit: tree.closure(members) for unit, members in units.items()}
    hashes = {path: tree.file_hash(salt, path) for path in set().union(*closures.values())} if closures else {}
    cached = sum(digest in known for digest in hashes.values())
    known |= {digest for path, digest in hashes.items() if path in unchanged}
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
    if mode == "record" and not findings and not failed_any:
        write_record(root, head, salt)
        print("Source check: the whole tree at %s found clean, recorded in %s (commit it)." % (head[:12], RECORD))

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
    print("Source check: %d unit(s) parsed in %.0f s (%.0f CPU-s), %d of %d file(s) known clean before "
          "(%d by the cache%s)."
          % (len(runs), seconds, cpu, sum(digest in known for digest in hashes.values()), len(hashes),
             cached, unchanged_note))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
