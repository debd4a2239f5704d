#!/usr/bin/env python3
"""Records what host programs write to a VT100 of 80 x 24, for the terminal's
reference test (tests/reference/terminal_reference_test.cpp).

Each stream is a program run on a pseudo-terminal with TERM=vt100 and a
script of steps: keys to type, and marks. A mark waits until the program has
been quiet for a while (it then waits for a key: the screen is complete) and
notes the byte offset reached with a label. Everything the program writes is
kept, byte for byte.

    record_streams.py OUT_DIR [STREAM...]     all streams, or the ones named

writes OUT_DIR/NAME.bytes (the raw bytes) and OUT_DIR/NAME.marks (one line a
screen: the offset, a blank, the label). The questions a VT100 answers are
answered here with the replies the program itself sends, so that the hosts
go on as they would on it: ESC [ c and ESC Z (device attributes), ESC [ 5 n,
ESC [ 6 n (the place of the last cursor address before it: the hosts
recorded here address the cursor just before they ask), ESC [ x (the
start-up line: 9600 baud, even parity).
"""

import fcntl
import os
import pty
import re
import select
import signal
import struct
import shutil
import sys
import tempfile
import termios
import time

ROWS, COLS = 24, 80
QUIET_SECONDS = 0.6

DA_REPLY = b"\x1b[?1;0c"
REPLIES = [
    (re.compile(rb"\x1b\[0?c"), DA_REPLY),
    (re.compile(rb"\x1bZ"), DA_REPLY),
    (re.compile(rb"\x1b\[5n"), b"\x1b[0n"),
    (re.compile(rb"\x1b\[0x"), b"\x1b[2;5;2;112;112;1;0x"),
    (re.compile(rb"\x1b\[1x"), b"\x1b[3;5;2;112;112;1;0x"),
]
CPR_QUERY = re.compile(rb"\x1b\[6n")
CUP = re.compile(rb"\x1b\[(\d*);?(\d*)[Hf]")


def spawn(argv, env_extra, cwd):
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "vt100"
        os.environ["LINES"] = str(ROWS)
        os.environ["COLUMNS"] = str(COLS)
        os.environ.update(env_extra)
        if cwd:
            os.chdir(cwd)
        os.execvp(argv[0], argv)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
    return pid, fd


class Recorder:
    def __init__(self, fd):
        self.fd = fd
        self.data = bytearray()
        self.scanned = 0
        self.ended = False

    def _answer(self):
        # Answers the questions in what came since the last look.
        start = max(0, self.scanned - 8)
        chunk = bytes(self.data[start:])
        found = []
        for pattern, reply in REPLIES:
            for m in pattern.finditer(chunk):
                if start + m.end() > self.scanned:
                    found.append((m.start(), reply))
        for m in CPR_QUERY.finditer(chunk):
            if start + m.end() > self.scanned:
                found.append((m.start(), self._position(start + m.start())))
        self.scanned = len(self.data)
        for _, reply in sorted(found):
            os.write(self.fd, reply)

    def _position(self, before):
        at = list(CUP.finditer(bytes(self.data[:before])))
        if not at:
            return b"\x1b[1;1R"
        row, col = at[-1].group(1) or b"1", at[-1].group(2) or b"1"
        return b"\x1b[" + row + b";" + col + b"R"

    def read_until_quiet(self, quiet=QUIET_SECONDS):
        while not self.ended:
            ready, _, _ = select.select([self.fd], [], [], quiet)
            if not ready:
                return
            try:
                got = os.read(self.fd, 65536)
            except OSError:
                got = b""
            if not got:
                self.ended = True
                return
            self.data += got
            self._answer()


def run(argv, steps, env_extra=None, cwd=None):
    pid, fd = spawn(argv, env_extra or {}, cwd)
    rec = Recorder(fd)
    marks = []
    for step in steps:
        kind, value = step[0], step[1]
        if kind == "mark":
            rec.read_until_quiet()
            marks.append((len(rec.data), value))
        elif kind == "keys":
            rec.read_until_quiet(0.2)
            os.write(fd, value)
        elif kind == "wait":
            end = time.time() + value
            while time.time() < end and not rec.ended:
                rec.read_until_quiet(0.1)
    rec.read_until_quiet()
    try:
        os.kill(pid, signal.SIGHUP)
    except ProcessLookupError:
        pass
    rec.read_until_quiet(0.3)
    os.waitpid(pid, 0)
    os.close(fd)
    return bytes(rec.data[: marks[-1][0]] if marks else rec.data), marks


RET = b"\r"


def returns(label, count):
    """count screens, each ended by Return, labelled label.1, label.2, ..."""
    steps = []
    for i in range(1, count + 1):
        steps += [("mark", f"{label}.{i}"), ("keys", RET)]
    return steps


def vttest(menu_steps):
    # The start: vttest asks for the device attributes, then shows its menu.
    return ["vttest"], [("mark", "menu")] + menu_steps + [("keys", b"0\r")]


def vttest_menu(choice, screens):
    return [("keys", choice + b"\r")] + returns("screen", screens) + [("mark", "menu.again")]


def stream_vttest_1():
    return vttest(vttest_menu(b"1", 6))


def stream_vttest_2():
    return vttest(vttest_menu(b"2", 15))


def stream_vttest_3():
    # The character-set menu: the VT100 sets, then SI/SO; each a few screens.
    # To a VT100 it shows its sets on one screen.
    return vttest(vttest_menu(b"3", 1))


def stream_vttest_6():
    # Terminal reports: the answerback (nothing comes back), line feed /
    # new line, the device status reports, device attributes and the
    # terminal parameters; the secondary and tertiary attributes need a
    # VT220 and are left out.
    steps = [("keys", b"6\r"), ("mark", "reports.menu")]
    for choice, label, screens in [(b"1", "answerback", 2), (b"2", "newline", 3), (b"3", "status", 1),
                                   (b"4", "attributes", 1), (b"7", "parameters", 1)]:
        steps += [("keys", choice + b"\r")] + returns(label, screens) + [("mark", label + ".menu")]
    steps += [("keys", b"0\r"), ("mark", "menu.again")]
    return vttest(steps)


def stream_vttest_8():
    return vttest(vttest_menu(b"8", 14))


def session_folder():
    """A folder of a few files for the shell and the pager to show."""
    folder = tempfile.mkdtemp(prefix="zvk-record-")
    os.mkdir(os.path.join(folder, "docs"))
    with open(os.path.join(folder, "run.sh"), "w") as f:
        f.write("#!/bin/sh\necho run\n")
    os.chmod(os.path.join(folder, "run.sh"), 0o755)
    with open(os.path.join(folder, "notes.txt"), "w") as f:
        for n in range(1, 121):
            f.write(f"{n:3d} the serial line carries the host's output to the terminal, line {n}\n")
    os.symlink("notes.txt", os.path.join(folder, "link.txt"))
    return folder


QUIET_SHELL = {"HOME": "/nonexistent", "HISTFILE": "/dev/null", "INPUTRC": "/dev/null",
               "PS1": "zvk$ ", "LESSHISTFILE": "-", "LESS": "", "LANG": "C", "LC_ALL": "C"}


def stream_bash():
    argv = ["bash", "--norc", "--noprofile", "-i"]
    steps = [("mark", "prompt")]
    for n, line in enumerate([b"ls --color=always -F\r",
                              b"printf '\\033[1mbold\\033[0m \\033[4munder\\033[0m \\033[7mreverse\\033[0m \\033[31mred\\033[42mon green\\033[0m\\n'\r",
                              b"echo a line longer than the screen is wide: 0123456789012345678901234567890123456789\r",
                              b"for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do echo line $i; done\r",
                              b"cat notes.txt | head -3; echo done\r"], 1):
        steps += [("keys", line), ("mark", f"command.{n}")]
    steps += [("keys", b"ech"), ("keys", b"\x08\x08\x08clear\r"), ("mark", "clear"), ("keys", b"exit\r"),
              ("mark", "exit")]
    return argv, steps


def stream_less():
    argv = ["less", "notes.txt"]
    steps = [("mark", "page.1"), ("keys", b" "), ("mark", "page.2"), ("keys", b"b"), ("mark", "back"),
             ("keys", b"j"), ("mark", "line"), ("keys", b"/line 50\r"), ("mark", "search"),
             ("keys", b"G"), ("mark", "end"), ("keys", b"q"), ("mark", "quit")]
    return argv, steps


def stream_vi():
    argv = ["vi", "-u", "NONE", "-N", "-i", "NONE", "-n", "notes.txt"]
    steps = [("mark", "open"), ("keys", b"3Gdd"), ("mark", "delete"),
             ("keys", b"Onew text typed in vi\x1b"), ("mark", "insert"),
             ("keys", b"50G"), ("mark", "jump"), ("keys", b"\x06"), ("mark", "page"),
             ("keys", b"gg"), ("mark", "top"), ("keys", b":q!\r"), ("mark", "quit")]
    return argv, steps


def stream_top():
    argv = ["top", "-d", "1"]
    steps = [("mark", "refresh.1"), ("wait", 1.0), ("mark", "refresh.2"), ("wait", 1.0),
             ("mark", "refresh.3"), ("keys", b"q"), ("mark", "quit")]
    return argv, steps


SESSIONS = {"session_bash": stream_bash, "session_less": stream_less, "session_vi": stream_vi,
            "session_top": stream_top}

STREAMS = {
    "vttest_1": stream_vttest_1,
    "vttest_2": stream_vttest_2,
    "vttest_3": stream_vttest_3,
    "vttest_6": stream_vttest_6,
    "vttest_8": stream_vttest_8,
}


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = sys.argv[1]
    names = sys.argv[2:] or list(STREAMS) + list(SESSIONS)
    os.makedirs(out, exist_ok=True)
    folder = session_folder()
    for name in names:
        if name in SESSIONS:
            argv, steps = SESSIONS[name]()
            data, marks = run(argv, steps, QUIET_SHELL, folder)
        else:
            argv, steps = STREAMS[name]()
            data, marks = run(argv, steps)
        with open(os.path.join(out, name + ".bytes"), "wb") as f:
            f.write(data)
        with open(os.path.join(out, name + ".marks"), "w") as f:
            for offset, label in marks:
                f.write(f"{offset} {label}\n")
        print(f"{name}: {len(data)} bytes, {len(marks)} screens", file=sys.stderr)
    shutil.rmtree(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
