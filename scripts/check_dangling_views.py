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

Only sources that name a view class, in their own text or in a header of
the tree they include directly, are parsed. Sources already found clean are
not parsed again: scripts/dangling_clean.txt (committed) and
build/dangling-check/clean.txt (this checkout's own) list the content
hashes of clean sources, each hash covering the source, the headers of the
tree it includes directly, the checks and clang-tidy's major version.

Usage: check_dangling_views.py [--update-manifest] [--jobs N] <source root> <build dir> [file...]
       check_dangling_views.py --self-test
The build directory must hold compile_commands.json. --update-manifest
rewrites the committed list with every current clean source (commit it with
the change). With files given, only those are checked and nothing is
recorded. --self-test checks scripts/dangling_views_fixture.cpp, whose lines
marked `// reported` are exactly the ones the checks must report.
"""

import concurrent.futures
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_coroutines as shared  # noqa: E402  (its database and manifest helpers)

CHECK = "bugprone-dangling-handle"
TIDY = "clang-tidy-16"
QUERY = "clang-query-16"
# Raise it with any change that could turn a clean verdict into a finding.
VERDICT_VERSION = "1"
VIEW_CLASSES = ("::QStringView", "::QByteArrayView", "::QLatin1String", "::QBasicUtf8StringView",
                "::QAnyStringView", "::std::basic_string_view")
VIEW_WORDS = re.compile(rb"\b(QStringView|QByteArrayView|QLatin1String|QLatin1StringView|QUtf8StringView|"
                        rb"QAnyStringView|string_view|u16string_view)\b")
TIDY_CONFIG = "{CheckOptions: [{key: %s.HandleClasses, value: '%s'}]}" % (CHECK, ";".join(VIEW_CLASSES))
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
FINDING = shared.FINDING
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dangling_views_fixture.cpp")
FOLDERS = ("app", "tests", "macos", "updater", "bench")
MANIFEST = os.path.join("scripts", "dangling_clean.txt")
QUOTED_INCLUDE = re.compile(rb'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def check_salt():
    digest = hashlib.sha256((CHECK + TIDY_CONFIG + VIEW_OF_TEMPORARY + VERDICT_VERSION).encode())
    version = subprocess.run([TIDY, "--version"], capture_output=True, text=True, check=False).stdout
    major = re.search(r"version (\d+)", version)
    digest.update((major.group(1) if major else version).encode())
    return digest.hexdigest()


def direct_headers(path, command):
    """The texts of the tree's headers that `path` includes directly."""
    with open(path, "rb") as source:
        text = source.read()
    texts = [text]
    for name in QUOTED_INCLUDE.findall(text):
        for folder in shared.include_dirs(command):
            candidate = os.path.realpath(os.path.join(folder, name.decode(errors="replace")))
            if os.path.isfile(candidate) and "/build/" not in candidate:
                with open(candidate, "rb") as header:
                    texts.append(header.read())
                break
    return texts


def run_one(root, database, path, header_filter):
    """The findings of both checks in one source, and whether it could not
    be checked."""
    findings = []
    failed = False
    tidy = subprocess.run(
        [TIDY, "-p", database, "--quiet", "--checks=-*," + CHECK, "--config=" + TIDY_CONFIG,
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
    with open(FIXTURE, encoding="utf-8") as source:
        expected = {number for number, text in enumerate(source.read().split("\n"), 1) if "// reported" in text}
    flags = subprocess.run(["pkg-config", "--cflags", "Qt6Core"], capture_output=True, text=True,
                           check=True).stdout.split()
    with tempfile.TemporaryDirectory() as database:
        with open(os.path.join(database, "compile_commands.json"), "w", encoding="utf-8") as commands:
            json.dump([{"directory": database, "file": FIXTURE,
                        "arguments": ["clang++", "-std=c++20", "-fPIC", "-fsyntax-only"] + flags + [FIXTURE]}],
                      commands)
        _, findings, failed = run_one(database, database, FIXTURE, "^" + re.escape(os.path.dirname(FIXTURE)))
    reported = set()
    for line in findings:
        print(line)
        match = FINDING.match(line)
        if match and os.path.realpath(match["path"]) == os.path.realpath(FIXTURE):
            reported.add(int(match["line"]))
    if failed or reported != expected:
        print("Dangling view check self-test failed: expected lines %s, reported %s"
              % (sorted(expected), sorted(reported)))
        return 1
    print("Dangling view check self-test: the %d views of temporaries reported, nothing else." % len(expected))
    return 0


def main():
    arguments = sys.argv[1:]
    if arguments == ["--self-test"]:
        return self_test()
    command_line = shared.read_command_line(arguments, __doc__)
    if command_line is None:
        return 2
    update, jobs, root, build, chosen, entries = command_line
    work = os.path.join(build, "dangling-check")
    commands = shared.write_database(entries, work)

    salt = check_salt()
    committed_path = os.path.join(root, MANIFEST)
    local_path = os.path.join(work, "clean.txt")
    known = set() if chosen else shared.read_manifest(committed_path) | shared.read_manifest(local_path)
    prefixes = tuple(os.path.join(root, folder) + os.sep for folder in FOLDERS)
    sources = chosen or sorted(path for path in commands
                               if path.startswith(prefixes) and path.endswith(".cpp")
                               and not shared.UNITY_SOURCE.search(path))
    hashes = {}
    runs = []
    for path in sources:
        if path not in commands:
            print("No compile command for: " + path, file=sys.stderr)
            return 1
        texts = direct_headers(path, commands[path])
        if not chosen and not any(VIEW_WORDS.search(text) for text in texts):
            continue
        digest = hashlib.sha256(salt.encode())
        for text in texts:
            digest.update(hashlib.sha256(text).digest())
        hashes[path] = digest.hexdigest()
        if hashes[path] not in known:
            runs.append(path)

    header_filter = "^" + re.escape(root) + "/(" + "|".join(FOLDERS) + ")/"
    findings = set()
    failed_any = False
    clean = set()
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        pending = [pool.submit(run_one, root, work, path, header_filter) for path in runs]
        for run in concurrent.futures.as_completed(pending):
            path, found, failed = run.result()
            findings.update(found)
            failed_any = failed_any or failed
            if not found:
                clean.add(path)

    if not chosen:
        now_clean = {path: digest for path, digest in hashes.items() if digest in known or path in clean}
        local = shared.read_manifest(local_path) | {hashes[path] for path in clean}
        shared.write_manifest(local_path, root, {path: digest for path, digest in hashes.items() if digest in local})
        if update:
            shared.write_manifest(committed_path, root, now_clean)
            with open(committed_path, encoding="utf-8") as manifest:
                text = manifest.read().replace("coroutine check", "dangling view check")
            with open(committed_path, "w", encoding="utf-8") as manifest:
                manifest.write(text.replace("check_coroutines.py", "check_dangling_views.py"))

    for line in sorted(findings):
        print(line)
    if findings or failed_any:
        print("Dangling view check: %d finding(s) in %d file(s) checked; keep the text a view looks into alive "
              "(name it) for as long as the view." % (len(findings), len(runs)))
        return 1
    print("Dangling view check: %d file(s) parsed, %d known clean." % (len(runs), len(hashes) - len(runs)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
