#!/usr/bin/env python3
"""The door at work for a caller on a virtual line, with no modem and no BBS.

Run by ./demo, which builds the programs first. It makes a temporary BBS node (TARVOLIN.CFG
written by tarvoset from scripted answers, a CHAIN.TXT, a game directory with a result file),
takes a pseudo-terminal as COM1 and plays the caller on its master side: it shows the caller's
screen, presses D and receives the result file with lrzsz's rz, then calls again, presses U
and sends a turn file with sz. With --interactive the person at this terminal is the caller.

Only the Python standard library is used.
"""

import argparse
import fcntl
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import tty

PATIENCE = 20.0  # seconds any one step may take before the demo gives up on it
SESSION_START = b"**\x18B"  # the first header of a ZModem session: ZPAD ZPAD ZDLE 'B'


class DemoFailure(Exception):
    pass


def open_line(rows=25, columns=80):
    """A pseudo-terminal pair, raw, of the given size: (master fd, slave path)."""
    master, slave = os.openpty()
    tty.setraw(slave)
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    path = os.ttyname(slave)
    os.close(slave)
    return master, path


def read_until(master, wanted, got=b"", patience=PATIENCE):
    """Reads the master side until `wanted` has arrived; everything read so far."""
    deadline = time.monotonic() + patience
    while wanted not in got:
        left = deadline - time.monotonic()
        if left <= 0:
            raise DemoFailure("waited %.0f s for %r; got %r" % (patience, wanted, got[-200:]))
        ready, _, _ = select.select([master], [], [], left)
        if not ready:
            continue
        try:
            got += os.read(master, 4096)
        except OSError:
            time.sleep(0.01)  # no one holds the slave side just now
    return got


def wait(process, what, patience=PATIENCE):
    try:
        return process.wait(patience)
    except subprocess.TimeoutExpired:
        process.kill()
        raise DemoFailure("%s did not end within %.0f s" % (what, patience))


def screen_of(data, rows=25, columns=80):
    """The rows a terminal shows after `data`: CR, LF, BS, the clears of ESC [ n J, text."""
    screen = [[" "] * columns for _ in range(rows)]
    row = column = 0
    i = 0
    while i < len(data):
        byte = data[i]
        if byte == 0x1B and data[i + 1:i + 2] == b"[":
            end = i + 2
            while end < len(data) and not (0x40 <= data[end] <= 0x7E):
                end += 1
            if data[end:end + 1] == b"J":
                screen = [[" "] * columns for _ in range(rows)]
            i = end + 1
            continue
        if byte == 0x0D:
            column = 0
        elif byte == 0x0A:
            row += 1
        elif byte == 0x08:
            column = max(0, column - 1)
        elif byte >= 0x20:
            if column >= columns:
                column = 0
                row += 1
            if row >= rows:
                screen = screen[1:] + [[" "] * columns]
                row = rows - 1
            screen[row][column] = chr(byte) if byte < 0x7F else "?"
            column += 1
        if row >= rows:
            screen = screen[1:] + [[" "] * columns]
            row = rows - 1
        i += 1
    lines = ["".join(cells).rstrip() for cells in screen]
    while lines and not lines[-1]:
        lines.pop()
    return lines


def boxed(lines):
    width = max([len(line) for line in lines] + [40])
    top = "  +" + "-" * (width + 2) + "+"
    return "\n".join([top] + ["  | " + line.ljust(width) + " |" for line in lines] + [top])


class Node:
    """A temporary BBS node: the door's directory is drive C:."""

    def __init__(self, build):
        self.build = build
        self.path = tempfile.mkdtemp(prefix="tarvolin-demo-")
        self.game = os.path.join(self.path, "GAME")
        self.caller = os.path.join(self.path, "caller")
        os.mkdir(self.game)
        os.mkdir(self.caller)
        self.master, self.line = open_line()
        self.env = dict(os.environ)
        self.env.pop("COMSPEC", None)
        self.env.update(TARVOLIN_COM1=self.line, TARVOLIN_DRIVE_C=self.path,
                        PATH=build + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"))
        self.console = os.path.join(self.path, "local-console.txt")

    def set_up(self, players):
        """Answers tarvoset's questions at a pseudo-terminal of its own."""
        master, console = open_line()
        with open(console, "r+b", buffering=0) as terminal:
            setup = subprocess.Popen([os.path.join(self.build, "tarvoset")], cwd=self.path,
                                     stdin=terminal, stdout=terminal, stderr=terminal,
                                     start_new_session=True, env=self.env)
        answers = [("What is the full path to your drop file", "C:\\CHAIN.TXT"),
                   ("What is the full path to your Kestrion directory", "C:\\GAME"),
                   ("How many players will be in the game", str(len(players)))]
        for user, race in players:
            answers += [("What is the player's USER number", str(user)),
                        ("What is the player's RACE number", str(race))]
        seen = b""
        for prompt, answer in answers:
            seen = read_until(master, prompt.encode() + b"? ", seen)
            seen = seen[seen.index(prompt.encode()) + len(prompt):]
            os.write(master, answer.encode() + b"\r")
        try:
            wait(setup, "tarvoset")
        finally:
            os.close(master)
        if not os.path.exists(os.path.join(self.path, "TARVOLIN.CFG")):
            raise DemoFailure("tarvoset wrote no TARVOLIN.CFG")

    def write_drop_file(self, user, ansi):
        lines = {1: str(user), 2: "Pat Caller", 14: "1" if ansi else "0", 20: "9600", 21: "1",
                 22: "The Demo BBS", 23: "Sam Sysop", 31: "19200"}
        with open(os.path.join(self.path, "CHAIN.TXT"), "wb") as drop:
            for number in range(1, 33):
                drop.write(lines.get(number, "0").encode() + b"\r\n")

    def start_door(self):
        with open(self.console, "ab") as console:
            return subprocess.Popen([os.path.join(self.build, "tarvolin")], cwd=self.path,
                                    env=self.env, stdin=subprocess.DEVNULL, stdout=console,
                                    stderr=console, start_new_session=True)

    def menu(self):
        return read_until(self.master, b"Q) Quit back to BBS\r\n\r")

    def peer(self, arguments):
        """lrzsz's sz or rz on the master side of the line, as the caller's terminal runs it."""
        return subprocess.Popen(arguments, cwd=self.caller, stdin=self.master, stdout=self.master,
                                stderr=subprocess.DEVNULL)


def same_bytes(a, b):
    with open(a, "rb") as first, open(b, "rb") as second:
        return first.read() == second.read()


def download(node):
    door = node.start_door()
    screen = screen_of(node.menu())
    print("Call 1. The caller's screen:")
    print(boxed(screen))
    print("The caller presses D; their terminal's rz receives the result file.")
    started = time.monotonic()
    os.write(node.master, b"D")
    read_until(node.master, SESSION_START)  # as a terminal waits for it before it starts rz
    rz = node.peer(["rz", "--binary"])
    wait(rz, "rz")
    seconds = time.monotonic() - started
    wait(door, "the door")
    received = os.path.join(node.caller, "player3.rst")
    if not os.path.exists(received):
        raise DemoFailure("no player3.rst arrived")
    if not same_bytes(received, os.path.join(node.game, "player3.rst")):
        raise DemoFailure("player3.rst arrived changed")
    return "player3.rst", os.path.getsize(received), seconds


def upload(node, name):
    door = node.start_door()
    node.menu()
    print("Call 2. The same menu; the caller presses U; their terminal's sz sends %s." % name)
    started = time.monotonic()
    os.write(node.master, b"U")
    read_until(node.master, SESSION_START)
    sz = node.peer(["sz", "--binary", name])
    wait(sz, "sz")
    wait(door, "the door")
    seconds = time.monotonic() - started
    stored = os.path.join(node.game, "PLAYER3.TRN")
    if not os.path.exists(stored):
        raise DemoFailure("no PLAYER3.TRN arrived")
    if not same_bytes(stored, os.path.join(node.caller, name)):
        raise DemoFailure("PLAYER3.TRN arrived changed")
    return os.path.getsize(stored), seconds


def play_the_caller(node):
    with open(os.path.join(node.game, "player3.rst"), "wb") as result:
        result.write(os.urandom(96 * 1024))  # stored in lower case: the door finds it anyway
    with open(os.path.join(node.game, "PLAYER7.RST"), "wb") as other:
        other.write(b"race 7's results")
    turn = "my-turn.trn"
    with open(os.path.join(node.caller, turn), "wb") as moves:
        moves.write(os.urandom(12 * 1024))
    print("  GAME\\         player3.rst (stored in lower case) and PLAYER7.RST")
    print()

    name, size, seconds = download(node)
    print()
    turn_size, turn_seconds = upload(node, turn)
    print()
    print("Summary")
    print("  Download  %-12s %7d bytes  %5.2f s  identical to GAME/player3.rst"
          % (name, size, seconds))
    print("  Upload    %-12s %7d bytes  %5.2f s  stored as GAME/PLAYER3.TRN, identical"
          % (turn, turn_size, turn_seconds))
    print("A pseudo-terminal has no line speed; at 19200 bps the download would take %.0f s."
          % (size * 10 / 19200))
    print("Whatever the caller's program names the file, the upload lands as the caller's own")
    print("turn file.")


def be_the_caller(node):
    """Relays this terminal to the line until the door ends or Ctrl+] is typed."""
    with open(os.path.join(node.game, "player3.rst"), "wb") as result:
        result.write(b"Results of race 3, turn 1.\r\n")
    print()
    print("You are the caller, user 40, race 3. Keys: D download, U upload, Q quit;")
    print("Ctrl+] leaves at any time. D and U need a terminal that speaks ZModem (one that")
    print("starts rz or sz itself when a transfer begins); any other terminal shows the")
    print("menu and can press Q.")
    print("Files: results in %s, uploads land there as PLAYER3.TRN." % node.game)
    print()
    door = node.start_door()
    saved = termios.tcgetattr(sys.stdin) if os.isatty(0) else None
    try:
        if saved:
            tty.setraw(sys.stdin)
        while door.poll() is None:
            ready, _, _ = select.select([0, node.master], [], [], 0.2)
            if 0 in ready:
                keys = os.read(0, 1024)
                if not keys or b"\x1d" in keys:
                    break
                os.write(node.master, keys)
            if node.master in ready:
                try:
                    os.write(1, os.read(node.master, 4096))
                except OSError:
                    time.sleep(0.01)
    finally:
        if saved:
            termios.tcsetattr(sys.stdin, termios.TCSADRAIN, saved)
        if door.poll() is None:
            # The door and whatever transfer it runs end, as when the BBS ends the door.
            os.killpg(door.pid, signal.SIGTERM)
            wait(door, "the door")
    print("\r\nThe door has ended. Game directory: %s" % node.game)
    for name in sorted(os.listdir(node.game)):
        print("  %-14s %7d bytes" % (name, os.path.getsize(os.path.join(node.game, name))))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="directory of the built programs")
    parser.add_argument("--interactive", action="store_true", help="be the caller yourself")
    parser.add_argument("--keep", action="store_true", help="keep the node's directory")
    options = parser.parse_args()

    node = Node(os.path.abspath(options.build))
    keep = options.keep or options.interactive
    try:
        node.set_up([(40, 3), (112, 7)])
        # An ANSI caller's menu begins by clearing the screen; at this terminal that would
        # clear the instructions too.
        node.write_drop_file(40, ansi=not options.interactive)
        print("BBS node %s" % node.path)
        print("  TARVOLIN.CFG  written by tarvoset: users 40 and 112 play races 3 and 7")
        print("  CHAIN.TXT     user 40 is on line, on COM1 = %s (a pseudo-terminal)" % node.line)
        print("  DSZ           %s, the adapter over lrzsz"
              % os.path.join(options.build, "dsz"))
        if options.interactive:
            be_the_caller(node)
        else:
            play_the_caller(node)
    except DemoFailure as failure:
        keep = True
        print("\nThe demo failed: %s" % failure, file=sys.stderr)
        if os.path.exists(node.console):
            with open(node.console, "rb") as console:
                print("The door's local console said:\n%s"
                      % console.read().decode("latin-1").replace("\r", ""), file=sys.stderr)
        print("The node is kept in %s." % node.path, file=sys.stderr)
        return 1
    finally:
        os.close(node.master)
        if not keep:
            shutil.rmtree(node.path, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
