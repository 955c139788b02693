#!/usr/bin/env python3
"""Writes the order in which the App library's functions are linked.

Runs the built Qel under callgrind on a fresh home (signed out, offscreen),
dumps the functions it ran once the start-up log reports the first frame and
again after the idle time, and writes the App functions (mangled names) of
the first dump, then those new in the second, gzip-compressed, to
app/app_start_order.txt.gz. The App link (qel_order_start_code in
cmake/QelTargets.cmake) places them first and together, so that the start
keeps a few contiguous pages of code resident instead of nearly all of it.

    scripts/order_start_code.py [--build build] [--idle 10] [--output FILE]

Run it on a RelWithDebInfo build after changes that move much of what the
start runs; a stale list only costs memory. It takes a few minutes.
"""

import argparse
import gzip
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
LIBRARY = "libApp.so"
# A callgrind record naming an object or a function: "ob=(3) /path" the first
# time the number is used, "ob=(3)" after that. ob and fn set the object and
# function of the costs that follow; cob and cfn (a call's callee) share
# their numbering and may be the first to name one.
RECORD = re.compile(r"^(c?)(ob|fn)=\((\d+)\)(?: (.*))?$")
# The namespace of one compiled QML document (QmlCacheGeneratedCode::
# _0x5f_Qel_Main_qml), which holds its functions and its data, qmlData.
COMPILED_QML = re.compile(r"21QmlCacheGeneratedCode(\d+)")


def compiled_qml_data(function: str) -> str | None:
    """The data symbol of the compiled QML document a function belongs to."""
    found = COMPILED_QML.search(function)
    if not found:
        return None
    length = int(found.group(1))
    document = function[found.end():found.end() + length]
    if len(document) != length or not document.endswith("_qml"):
        return None
    return f"_ZN21QmlCacheGeneratedCode{length}{document}7qmlDataE"
# Functions callgrind tells apart by recursion depth carry "'2", "'3", ...
RECURSION_SUFFIX = re.compile(r"'\d+$")


def app_functions(dump: Path) -> list[str]:
    """The App functions with costs in one callgrind dump, in file order."""
    objects: dict[str, str] = {}
    functions: dict[str, str] = {}
    in_app = False
    seen: dict[str, None] = {}
    with dump.open(encoding="utf-8", errors="replace") as lines:
        for line in lines:
            match = RECORD.match(line.rstrip("\n"))
            if not match:
                continue
            callee, kind, key, name = match.groups()
            table = objects if kind == "ob" else functions
            if name is not None:
                table[key] = name
            if callee:
                continue
            name = table.get(key, "")
            if kind == "ob":
                in_app = os.path.basename(name) == LIBRARY
            elif in_app and name and not name.startswith("0x"):
                seen.setdefault(RECURSION_SUFFIX.sub("", name), None)
    return list(seen)


def wait_for(predicate, seconds: float, what: str, process: subprocess.Popen) -> None:
    deadline = time.monotonic() + seconds
    while not predicate():
        if process.poll() is not None:
            sys.exit(f"Qel ended (status {process.returncode}) before {what}")
        if time.monotonic() > deadline:
            sys.exit(f"gave up waiting for {what}")
        time.sleep(0.5)


def dump_now(pid: int, dumps: Path, count: int, process: subprocess.Popen) -> None:
    subprocess.run(["callgrind_control", "-d", str(pid)], check=True, stdout=subprocess.DEVNULL)
    wait_for(lambda: len(list(dumps.glob("callgrind.out.*.*"))) >= count, 120, f"dump {count}", process)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, default=ROOT / "build")
    parser.add_argument("--idle", type=float, default=10, help="seconds idle after the first frame")
    parser.add_argument("--output", type=Path, default=ROOT / "app" / "app_start_order.txt.gz")
    args = parser.parse_args()
    program = args.build.resolve() / "bin" / "Qel"
    if not program.exists():
        sys.exit(f"{program} is not built")

    with tempfile.TemporaryDirectory(prefix="qel-order-") as scratch_name:
        scratch = Path(scratch_name)
        runtime = scratch / "runtime"
        dumps = scratch / "dumps"
        for directory in (scratch / "home", scratch / "data", scratch / "config", scratch / "cache", dumps):
            directory.mkdir()
        runtime.mkdir(mode=0o700)
        environment = dict(os.environ)
        environment.update(
            HOME=str(scratch / "home"),
            XDG_DATA_HOME=str(scratch / "data"),
            XDG_CONFIG_HOME=str(scratch / "config"),
            XDG_CACHE_HOME=str(scratch / "cache"),
            XDG_RUNTIME_DIR=str(runtime),
            QT_QPA_PLATFORM="offscreen",
            QT_LOGGING_RULES="app.debug=false",
            QEL_STANDIN_SCRIPT=str(scratch / "script.json"),
            QEL_STANDIN_CONTROL=str(scratch / "control"),
            QEL_STANDIN_LOG=str(scratch / "requests.jsonl"),
        )
        command = [
            "valgrind", "--tool=callgrind", "--demangle=no", "--dump-instr=no",
            f"--callgrind-out-file={dumps}/callgrind.out.%p", str(program),
        ]
        boot_log = runtime / "qel" / "qel_startup.log"
        process = subprocess.Popen(command, env=environment, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            wait_for(lambda: boot_log.exists() and "first frame" in boot_log.read_text(errors="replace"),
                     600, "the first frame", process)
            dump_now(process.pid, dumps, 1, process)
            time.sleep(args.idle)
            dump_now(process.pid, dumps, 2, process)
        finally:
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=120)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

        order: dict[str, None] = {}
        for index in (1, 2):
            (dump,) = dumps.glob(f"callgrind.out.*.{index}")
            for name in app_functions(dump):
                order.setdefault(name, None)
    if not order:
        sys.exit(f"no function of {LIBRARY} in the dumps")

    # The compiled QML documents the start ran code of: their data after the
    # code, so the documents the start loads sit together too.
    for name in list(order):
        data = compiled_qml_data(name)
        if data:
            order.setdefault(data, None)

    text = "".join(f"{name}\n" for name in order).encode()
    # mtime 0: the same list packs to the same bytes.
    with open(args.output, "wb") as raw, gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=0) as packed:
        packed.write(text)
    print(f"{len(order)} names of {LIBRARY} -> {args.output}")


if __name__ == "__main__":
    main()
