#!/usr/bin/env python3
"""Writes src/call_order.ld: the code a call runs, placed together at the front of the program.

A door maps its program's code in 64 kB windows around each page it runs, so code a call runs
that lies spread over the whole program makes nearly all of it resident. This script runs one
whole call (the title, a key, the ballot, a vote, the goodbye) of a built program under
valgrind's callgrind, finds each function that ran in the link map the build writes beside the
program (electa.map), and lists the input sections holding them, in their present order, for
the linker to place first. A function renamed since the list was made is placed as any other;
the whole-call benchmark's memory rows show when the list wants making again.

    python3 tools/call_order.py [BUILD-FOLDER]    (build/ by default; needs valgrind)
"""
import bisect
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
PROGRAM = os.path.join(BUILD, "electa")
MAP = os.path.join(BUILD, "electa.map")
OUT = os.path.join(ROOT, "src", "call_order.ld")

DOOR_SYS = ["COM1:", "2400", "8", "1", "N", "Y", "N", "Y", "N", "JOHN DOE", "SPRINGFIELD, IL",
            "555-1234", "555-5678", "SECRET", "100", "5", "12-01-26", "3600", "60", "GR", "24",
            "N", "1,2,3", "1", "12-31-99", "42", "Z", "3", "4", "1024", "2048"]


def run_call(folder, profile):
    """One call that votes, under callgrind; the names of the functions that ran."""
    with open(os.path.join(folder, "ELECTA.CFG"), "w", newline="") as f:
        f.write("DOOR.SYS\r\nOrder BBS\r\nSam\r\nSysop\r\n")
    with open(os.path.join(folder, "DOOR.SYS"), "w", newline="") as f:
        f.write("".join(line + "\r\n" for line in DOOR_SYS))
    door = subprocess.Popen(
        ["valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + profile,
         PROGRAM, "--com=stdio", "ELECTA.CFG"],
        cwd=folder, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    seen = b""

    def read_until(text, seconds=120):
        nonlocal seen
        end = time.time() + seconds
        while (text is None or text not in seen) and time.time() < end:
            if select.select([door.stdout], [], [], 0.5)[0]:
                chunk = os.read(door.stdout.fileno(), 65536)
                if not chunk:
                    return text is None
                seen += chunk
        return text is not None and text in seen

    for text, key in ((b"ANY KEY", b" "), (b"candidates number: ", b"1\r")):
        if not read_until(text):
            sys.exit("call_order: the call never showed " + text.decode())
        door.stdin.write(key)
        door.stdin.flush()
    read_until(None)
    door.wait()
    names = {}
    ran = set()
    with open(profile) as f:
        for line in f:
            m = re.match(r"c?fn=\((\d+)\)(?: (\S+))?", line)
            if m:
                if m.group(2):
                    names[m.group(1)] = m.group(2).split("'")[0]
                ran.add(names.get(m.group(1)))
    return ran


def function_addresses(ran):
    out = subprocess.run(["nm", PROGRAM], capture_output=True, text=True, check=True).stdout
    addresses = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "tTwWiI" and parts[2] in ran:
            addresses.add(int(parts[0], 16))
    return addresses


def input_sections():
    """(address, size, section, file) of each input section of the code in the link map."""
    sections = []
    in_text = False
    pending = None
    with open(MAP) as f:
        for line in f:
            # The program's code, and the call's own part of it that an earlier list placed
            # first: a list made anew keeps what the last one placed.
            if line.startswith(".text ") or line.startswith(".text.call"):
                in_text = True
                continue
            if in_text and line and not line[0].isspace():
                in_text = False
            if not in_text:
                continue
            m = re.match(r" (\.\S+)\s*$", line)
            if m:
                pending = m.group(1)
                continue
            m = re.match(r" (\.\S+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
            if m and (m.group(1) or pending):
                section = m.group(1) or pending
                sections.append((int(m.group(2), 16), int(m.group(3), 16), section,
                                 m.group(4).strip()))
            pending = None
    return sections


def pattern(section, path):
    m = re.match(r"(.*)\((.*)\)$", path)
    where = (os.path.basename(m.group(1)) + ":" + m.group(2)) if m else os.path.basename(path)
    return "*%s(%s)" % (where, section)


def main():
    if not shutil.which("valgrind"):
        sys.exit("call_order: needs valgrind")
    folder = tempfile.mkdtemp(prefix="electa_order_")
    try:
        ran = run_call(folder, os.path.join(folder, "profile.out"))
    finally:
        shutil.rmtree(folder)
    addresses = sorted(function_addresses(ran))
    chosen = []
    for start, size, section, path in input_sections():
        i = bisect.bisect_left(addresses, start)
        if size and i < len(addresses) and addresses[i] < start + size:
            if not section.startswith(".text.unlikely"):
                chosen.append(pattern(section, path))
    with open(OUT, "w") as f:
        f.write("/* The code a whole call runs, placed together at the front of the program's code\n"
                "   so that a call keeps few of the program's pages resident. Made by\n"
                "   tools/call_order.py; a section no longer there is passed over. */\n"
                "SECTIONS\n{\n  .text.call :\n  {\n")
        for p in chosen:
            f.write("    %s\n" % p)
        f.write("  }\n}\nINSERT BEFORE .text;\n")
    print("call_order: %d functions ran, %d sections listed in %s" % (len(ran), len(chosen), OUT))


main()
