#!/usr/bin/env python3
"""Talks to one agent by hand: frames each line of a text file as a message
on the agent's descriptor 3 and prints what it answers on descriptor 4.

usage: tools/talk/talk.py [--timeout SECONDS] FILE COMMAND [ARG...]

Starts COMMAND (an agent, for example build/strikel --teamname Vantrel
--unum 7) with descriptor 3 and 4 as pipes. Each non-empty line of FILE
("-" for standard input) is one message: it is sent as a frame (a 4-byte
big-endian length, then the text) and printed after "> "; then every frame
the agent sends is printed after "< " until its answer ends with "I" or "D".
At the end of FILE the agent's descriptor 3 is closed and its exit status
printed. The agent's own output (its log) goes to this program's standard
error. examples/messages.txt holds the first messages of a real match.

options:
  --timeout SECONDS  time the agent has for each answer (default 5)
  -h, --help         print this text

Exit status: the agent's, or 1 when it did not answer in time.
"""

import fcntl
import os
import select
import struct
import subprocess
import sys
import time


def usage(stream=sys.stdout):
    text = __doc__.split("\n\n", 1)[1]
    stream.write(text)


def read_answer(fd, buffer, deadline, show):
    """Shows the frames the agent sends until one is "I" or "D" and returns
    "answered"; or "silent" when the deadline passes first, "closed" when
    the agent closes descriptor 4. buffer keeps what follows."""
    while True:
        while len(buffer) >= 4:
            (length,) = struct.unpack(">I", buffer[:4])
            if len(buffer) < 4 + length:
                break
            frame = bytes(buffer[4:4 + length])
            del buffer[:4 + length]
            show("< ", frame)
            if frame in (b"I", b"D"):
                return "answered"
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            return "silent"
        chunk = os.read(fd, 65536)
        if not chunk:
            return "closed"
        buffer.extend(chunk)


def show(prefix, data):
    # One frame a line: a newline inside a frame (the agent's beam ends with
    # one) is shown as \n.
    text = data.decode("utf-8", "replace").replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r")
    sys.stdout.write(prefix + text + "\n")
    sys.stdout.flush()


def main(argv):
    timeout = 5.0
    args = argv[1:]
    if args and args[0] in ("-h", "--help"):
        usage()
        return 0
    if len(args) >= 2 and args[0] == "--timeout":
        try:
            timeout = float(args[1])
        except ValueError:
            timeout = -1
        if not timeout > 0:
            sys.stderr.write("talk: --timeout takes a number of seconds above 0\n")
            return 2
        args = args[2:]
    if len(args) < 2 or args[0].startswith("--"):
        usage(sys.stderr)
        return 2
    path, command = args[0], args[1:]
    try:
        lines = sys.stdin.read() if path == "-" else open(path, encoding="utf-8").read()
    except OSError as error:
        sys.stderr.write(f"talk: cannot read {path}: {error.strerror}\n")
        return 1

    to_agent_read, to_agent = os.pipe()
    from_agent, from_agent_write = os.pipe()

    def descriptors():
        # Out of the way first, so that neither lands on the other's number.
        reads = fcntl.fcntl(to_agent_read, fcntl.F_DUPFD, 10)
        writes = fcntl.fcntl(from_agent_write, fcntl.F_DUPFD, 10)
        os.dup2(reads, 3)
        os.dup2(writes, 4)

    try:
        agent = subprocess.Popen(command, pass_fds=(3, 4), preexec_fn=descriptors, stdout=sys.stderr)
    except OSError as error:
        sys.stderr.write(f"talk: cannot run {command[0]}: {error.strerror}\n")
        return 1
    os.close(to_agent_read)
    os.close(from_agent_write)

    failure = None
    buffer = bytearray()
    for line in lines.splitlines():
        if not line.strip():
            continue
        message = line.encode("utf-8")
        show("> ", message)
        try:
            os.write(to_agent, struct.pack(">I", len(message)) + message)
        except BrokenPipeError:
            failure = "the agent no longer reads descriptor 3"
            break
        outcome = read_answer(from_agent, buffer, time.monotonic() + timeout, show)
        if outcome == "silent":
            failure = f"no answer within {timeout:g} s"
            break
        if outcome == "closed":
            failure = "the agent closed descriptor 4"
            break
    os.close(to_agent)
    if failure is None:
        # What it sends on its way out, until it closes descriptor 4.
        read_answer(from_agent, buffer, time.monotonic() + timeout, show)
    try:
        code = agent.wait(timeout)
    except subprocess.TimeoutExpired:
        agent.kill()
        code = agent.wait()
        if failure is None:
            failure = f"the agent did not end within {timeout:g} s of the end of its input"
    if failure is not None and code != -9 and code != 0:
        failure = None  # it ended: its status says more
    if failure is not None:
        sys.stderr.write(f"talk: {failure}\n")
        return 1
    sys.stdout.write(f"exit status {code}\n")
    return code if code >= 0 else 128 - code


if __name__ == "__main__":
    sys.exit(main(sys.argv))
