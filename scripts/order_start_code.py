#!/usr/bin/env python3
"""Writes the order in which the App library's functions are linked.

Runs the built Qel under callgrind on a fresh home (signed out, offscreen),
dumps the functions it ran once the start-up log reports the first frame and
again after the idle time, and takes the App functions (mangled names) of
the first dump, then those new in the second. A second run under gdb notes
the compiled QML documents the start loads; their data follows the code.
The list goes gzip-compressed to app/app_start_order.txt.gz. With
QEL_ORDER_START_CODE on, the App link (qel_order_start_code in
cmake/QelStartOrder.cmake) places those names first and together, so that
the start keeps a few contiguous pages resident instead of nearly all of
App's code.

    scripts/order_start_code.py [--build build] [--idle 10] [--output FILE]

Run it on a RelWithDebInfo build after changes that move much of what the
start runs; a stale list only costs memory. It takes a few minutes.
"""

import argparse
import gzip
import os
import re
import shutil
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


def cpu_seconds(pid: int) -> float:
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def wait_until_quiet(process: subprocess.Popen, deadline_seconds: float = 600) -> None:
    """Waits until the process uses less than a fifth of a processor over two
    seconds: under callgrind the work of the first seconds after the first
    frame takes minutes, while its timers still fall due by the clock."""
    deadline = time.monotonic() + deadline_seconds
    used = cpu_seconds(process.pid)
    while time.monotonic() < deadline and process.poll() is None:
        time.sleep(2)
        now = cpu_seconds(process.pid)
        if now - used < 0.4:
            return
        used = now


def settle_and_dump(process: subprocess.Popen, dumps: Path, idle: float) -> None:
    """Lets the work after the first frame finish, then the idle time pass
    once more with the program at rest (its periodic timers), and dumps."""
    wait_until_quiet(process)
    time.sleep(idle)
    wait_until_quiet(process)
    dump_now(process.pid, dumps, 2, process)


def fresh_home(scratch: Path) -> dict[str, str]:
    """The environment of a signed-out first start on a home inside scratch."""
    runtime = scratch / "runtime"
    for directory in ("home", "data", "config", "cache"):
        (scratch / directory).mkdir()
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
    return environment


def run_start(command: list[str], scratch: Path, idle: float, first_frame=None, settled=None) -> None:
    """Runs the command on a fresh home until the first frame and the idle
    time after it have passed, calling first_frame and settled (with the
    process) at those points, then ends it with SIGTERM."""
    environment = fresh_home(scratch)
    boot_log = scratch / "runtime" / "qel" / "qel_startup.log"
    process = subprocess.Popen(command, env=environment, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        wait_for(lambda: boot_log.exists() and "first frame" in boot_log.read_text(errors="replace"),
                 600, "the first frame", process)
        if first_frame:
            first_frame(process)
        time.sleep(idle)
        if settled:
            settled(process)
    finally:
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=120)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def functions_run(program: Path, idle: float) -> list[str]:
    """The App functions the start runs: those up to the first frame, then
    those new in the idle time after it."""
    with tempfile.TemporaryDirectory(prefix="qel-order-") as scratch_name:
        scratch = Path(scratch_name)
        dumps = scratch / "dumps"
        dumps.mkdir()
        command = [
            "valgrind", "--tool=callgrind", "--demangle=no", "--dump-instr=no",
            f"--callgrind-out-file={dumps}/callgrind.out.%p", str(program),
        ]
        run_start(command, scratch, idle,
                  first_frame=lambda process: dump_now(process.pid, dumps, 1, process),
                  settled=lambda process: settle_and_dump(process, dumps, idle))
        order: dict[str, None] = {}
        for index in (1, 2):
            (dump,) = dumps.glob(f"callgrind.out.*.{index}")
            for name in app_functions(dump):
                order.setdefault(name, None)
    return list(order)


# Run inside gdb: notes each compiled QML document of App that the QML engine
# asks the library's cache registries for (the document's "unit" record that
# the lookup returns), in the order they are asked for.
GDB_UNIT_TRACE = """
import gdb
NOTES = open(NOTES_PATH, "a")
class Returned(gdb.Breakpoint):
    def stop(self):
        unit = int(gdb.parse_and_eval("$rax")) & 0xffffffffffffffff
        if unit:
            NOTES.write(gdb.execute(f"info symbol {unit:#x}", to_string=True))
            NOTES.flush()
        return False
class Called(gdb.Breakpoint):
    def stop(self):
        back = int(gdb.parse_and_eval("*(unsigned long *)$rsp")) & 0xffffffffffffffff
        Returned(f"*{back:#x}", internal=True, temporary=True)
        return False
gdb.execute("set breakpoint pending on")
Called("(anonymous namespace)::Registry::lookupCachedUnit", internal=True)
"""
UNIT_NOTE = re.compile(r"^QmlCacheGeneratedCode::(\w+_qml)::unit in section \S+ of \S*/" + re.escape(LIBRARY) + "$")


def documents_loaded(program: Path, idle: float) -> list[str]:
    """The data symbols of the compiled QML documents the start loads, in
    the order it loads them (empty without gdb)."""
    if not shutil.which("gdb"):
        print("no gdb: the compiled QML is placed by the code the start ran of it", file=sys.stderr)
        return []
    with tempfile.TemporaryDirectory(prefix="qel-order-") as scratch_name:
        scratch = Path(scratch_name)
        notes = scratch / "units.txt"
        trace = scratch / "trace.py"
        trace.write_text(f"NOTES_PATH = {str(notes)!r}\n" + GDB_UNIT_TRACE)

        def end_program(process: subprocess.Popen) -> None:
            # SIGTERM to the program itself, so that it ends as it does
            # outside the debugger.
            children = Path(f"/proc/{process.pid}/task/{process.pid}/children").read_text().split()
            for child in children:
                os.kill(int(child), signal.SIGTERM)
            process.wait(timeout=120)

        command = ["gdb", "-q", "-batch", "-nx", "-ex", "set debuginfod enabled off", "-x", str(trace),
                   "-ex", "run", "--args", str(program)]
        run_start(command, scratch, idle, settled=end_program)
        names: dict[str, None] = {}
        for line in notes.read_text().splitlines() if notes.exists() else []:
            unit = UNIT_NOTE.match(line.strip())
            if unit:
                document = unit.group(1)
                names.setdefault(f"_ZN21QmlCacheGeneratedCode{len(document)}{document}7qmlDataE", None)
    return list(names)


def self_test() -> int:
    """Checks the readers on scripts/start_order_fixture.callgrind and on
    notes as gdb writes them."""
    failures = []

    def expect(what: str, found, expected) -> None:
        if found != expected:
            failures.append(f"{what}: expected {expected!r}, found {found!r}")

    # App named first as a callee's object, its functions first as callees,
    # the recursion mark dropped, an unnamed address and other objects left out.
    expect("functions of the fixture", app_functions(ROOT / "scripts" / "start_order_fixture.callgrind"), [
        "_ZN3app13AppController5startEv",
        "_ZN3app12_GLOBAL__N_14walkEi",
        "_ZN21QmlCacheGeneratedCode18_0x5f_Qel_Main_qml17aotBuiltFunctionsMUlPvE_4_FUNES0_",
        "_ZZN21QmlCacheGeneratedCode29_0x5f_Qel_Widgets_KitIcon_qml17aotBuiltFunctionsEN1tE",
    ])
    for function, data in [
        ("_ZN21QmlCacheGeneratedCode18_0x5f_Qel_Main_qml17aotBuiltFunctionsMUlPvE_4_FUNES0_",
         "_ZN21QmlCacheGeneratedCode18_0x5f_Qel_Main_qml7qmlDataE"),
        ("_ZZN21QmlCacheGeneratedCode29_0x5f_Qel_Widgets_KitIcon_qml17aotBuiltFunctionsEN1tE",
         "_ZN21QmlCacheGeneratedCode29_0x5f_Qel_Widgets_KitIcon_qml7qmlDataE"),
        ("_ZN21QmlCacheGeneratedCode19lookupCachedQmlUnitERK4QUrl", None),
        ("_ZN21QmlCacheGeneratedCode99_0x5f_Qel_Main_qml", None),
        ("_ZN3app13AppController5startEv", None),
    ]:
        expect(f"data of {function}", compiled_qml_data(function), data)
    for note, document in [
        ("QmlCacheGeneratedCode::_0x5f_Qel_Main_qml::unit in section .data.rel.ro of /build/app/libApp.so",
         "_0x5f_Qel_Main_qml"),
        ("QmlCacheGeneratedCode::_0x5f_QtQuick_Controls_Button_qml::unit in section .data.rel.ro of "
         "/usr/lib/x86_64-linux-gnu/libQt6QuickControls2.so.6", None),
        ("No symbol matches 0x7fffe7a0c0d0.", None),
    ]:
        unit = UNIT_NOTE.match(note)
        expect(f"document of {note!r}", unit.group(1) if unit else None, document)

    for failure in failures:
        print(failure, file=sys.stderr)
    print("Start order self-test:", "failed" if failures else "the fixture's functions and documents read as expected")
    return 1 if failures else 0


def main() -> None:
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(self_test())
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, default=ROOT / "build")
    parser.add_argument("--idle", type=float, default=10, help="seconds idle after the first frame")
    parser.add_argument("--output", type=Path, default=ROOT / "app" / "app_start_order.txt.gz")
    args = parser.parse_args()
    program = args.build.resolve() / "bin" / "Qel"
    if not program.exists():
        sys.exit(f"{program} is not built")

    order = dict.fromkeys(functions_run(program, args.idle))
    if not order:
        sys.exit(f"no function of {LIBRARY} in the dumps")
    # The data of the compiled QML documents the start loads after the code,
    # so that those documents sit together too; then that of any other
    # document the start ran code of.
    for name in documents_loaded(program, args.idle):
        order.setdefault(name, None)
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
