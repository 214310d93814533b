#!/usr/bin/env python3
"""Writes cmake/run_order.ld: the program's own functions a call runs, placed together.

Runs build/electa (or the program named as the first argument) under callgrind as a caller
over standard input and output would, on the demo board's configuration: a key at the title,
a wait at the ballot, then a vote; on a board with no votes yet, with the demo's DOOR.SYS and
with one a real board wrote, and on the demo board's poll under way. The functions that ran up
to the ballot come first (after the start's, which the compiler marks), those of the rest of
the call next, so the code a door waiting at its ballot has mapped lies in as few of the
kernel's 64 kB read-around windows as it can. Only functions compiled each into a section of
its own are named (the program's own and the C++ library's templates built with them), by
their symbols, never by the object or archive they come from; a name the code no longer has
matches nothing and is passed over by the linker, so a stale list costs memory, never a build.
Run it again after a change that moves much of the start's or the ballot's code.
"""

import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def quiet_for(stream, seconds, deadline=60.0):
    """Reads `stream` until something has come and then nothing for `seconds`."""
    start = time.monotonic()
    last = None
    while time.monotonic() - start < deadline:
        ready, _, _ = select.select([stream], [], [], 0.1)
        if ready:
            if not os.read(stream.fileno(), 65536):
                return
            last = time.monotonic()
        elif last is not None and time.monotonic() - last >= seconds:
            return
    sys.exit("run_order.py: the door under callgrind did not answer in time")


def ran(dump):
    """The mangled names of the functions a callgrind dump saw run, in the order it lists them
    (callgrind does not always know a function's object, so every name counts)."""
    names, by_id = [], {}
    with open(dump) as lines:
        for line in lines:
            for key in ("fn=", "cfn="):
                if line.startswith(key):
                    ident, _, name = line[len(key):].strip().partition(" ")
                    if name:
                        by_id[ident] = name
                    name = by_id.get(ident)
                    if key == "fn=" and name and name not in names:
                        names.append(name)
    return names


def one_call(program, board, folder):
    """The functions one call on `board` runs up to its ballot, and those it runs after."""
    dump = os.path.join(folder, "callgrind.out")
    door = subprocess.Popen(
        ["valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + dump,
         program, "--com=stdio", "ELECTA.CFG"],
        cwd=board, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    quiet_for(door.stdout, 1.5)  # the title, waiting for a key
    door.stdin.write(b" ")
    door.stdin.flush()
    quiet_for(door.stdout, 3.0)  # the ballot, a few idle seconds
    subprocess.run(["callgrind_control", "--dump", str(door.pid)], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    door.stdin.write(b"1\r")
    door.stdin.flush()
    quiet_for(door.stdout, 1.0)
    door.stdin.close()
    door.wait(timeout=60)
    ballot = ran(dump + ".1")
    if len([n for n in ballot if n.startswith("_ZN6electa")]) < 100:
        sys.exit("run_order.py: the call did not reach the ballot under callgrind")
    rest = []
    for part in sorted(os.listdir(folder)):
        if part.startswith("callgrind.out") and part != "callgrind.out.1":
            rest += ran(os.path.join(folder, part))
        if part.startswith("callgrind.out"):
            os.remove(os.path.join(folder, part))
    return ballot, rest


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                              os.path.join(ROOT, "build", "electa"))
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "cmake", "run_order.ld")
    folder = tempfile.mkdtemp(prefix="electa_order_")
    ballot, rest = [], []
    try:
        # A first call on a board with no votes yet, the demo board's, then one with the
        # DOOR.SYS a real board wrote (a conference list of several), then a call on the demo
        # board's poll under way.
        boards = []
        for name, drop_file in (("fresh", os.path.join(ROOT, "demo", "DOOR.SYS")),
                                ("board", os.path.join(ROOT, "tests", "data", "realboards",
                                                       "wwiv-56dfa23", "door.sys"))):
            board = os.path.join(folder, name)
            os.mkdir(board)
            shutil.copy(os.path.join(ROOT, "demo", "ELECTA.CFG"), board)
            shutil.copy(drop_file, os.path.join(board, "DOOR.SYS"))
            boards.append(board)
        boards.append(os.path.join(folder, "demo"))
        shutil.copytree(os.path.join(ROOT, "demo"), boards[-1])
        for board in boards:
            to_ballot, after = one_call(program, board, folder)
            ballot += to_ballot
            rest += after
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    # Every name a function's code has (an alias, such as a complete-object constructor that is
    # the base-object one, names the section of the latter), from the program's symbols.
    names_at, address_of = {}, {}
    symbols = subprocess.run(["nm", "--defined-only", program], check=True, text=True,
                             capture_output=True).stdout
    for line in symbols.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in "tTwW":
            address_of[fields[2]] = fields[0]
            names_at.setdefault(fields[0], []).append(fields[2])

    def sections(name):
        if name.endswith(".cold"):  # the cold part of a function split in two
            return [".text.unlikely." + name[:-len(".cold")]]
        names = [name]
        thunk = re.match(r"_ZTh[nv][0-9_n]+_(.*)", name)
        if thunk:  # a thunk that adjusts `this` lies in the section of the function it enters
            names.append("_Z" + thunk.group(1))
        return [p + n for n in names for p in (".text.", ".text.hot.", ".text.startup.")]

    lines, placed = [], set()
    for name in ballot + rest:
        if name in placed or not name.startswith("_Z"):
            continue
        aliases = names_at.get(address_of.get(name), [name])
        placed.update(aliases)
        lines.append("    *(" + " ".join(s for a in aliases for s in sections(a)) + ")\n")
    with open(out, "w") as script:
        script.write("/* The functions a call runs, those up to the ballot first: written by\n"
                     "   tools/run_order.py, which says how. */\n"
                     "SECTIONS\n{\n  .text.run :\n  {\n"
                     "    *(.text.startup .text.startup.*)\n")
        script.writelines(lines)
        script.write("  }\n}\nINSERT BEFORE .text;\n")
    print(f"{out}: {len(lines)} functions")


if __name__ == "__main__":
    main()
