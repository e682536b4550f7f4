"""The zabo program on the slave side of a pseudo-terminal, as from an interactive shell, and an
interactive bash on one for the job-control keys. Shared by the terminal tests."""

import fcntl
import os
import pty
import re
import select
import struct
import tempfile
import termios
import time

from zabo_run import PRODUCT, ZABO  # noqa: F401 (PRODUCT is for the tests)

# A build without libedit reads plain lines; the editor's tests are skipped there.
HAS_EDITOR = os.environ.get("ZABO_HAS_EDITOR", "1") == "1"
SGR = re.compile(rb"\x1b\[[0-9;]*m")
GREEN, CYAN, RED, YELLOW = b"\x1b[92;49m", b"\x1b[96;49m", b"\x1b[91;49m", b"\x1b[93;49m"
RESET = b"\x1b[0m"
POP_TITLE = b"\x1b[23;0t"
IUTF8 = getattr(termios, "IUTF8", 0o40000)  # the Linux value; older pythons lack the name


def set_window(fd, rows, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


class Terminal:
    """A program started on a pseudo-terminal of its own, in a fresh directory (or cwd)."""

    def __init__(self, argv=None, env=None, term="xterm", rows=0, columns=0, cwd=None,
                 iutf8=True):
        # The stacks beside the prompt are left to the tests that look at them: the editor draws
        # them by moving the cursor, which the tests of what a line echoes do not follow.
        full_env = dict(os.environ, TERM=term, ZABO_HISTORY="", ZABO_RPROMPT="0")
        full_env.pop("NO_COLOR", None)
        if term is None:
            full_env.pop("TERM")
        # A variable given as None is left out.
        full_env.update(env or {})
        full_env = {name: value for name, value in full_env.items() if value is not None}
        self.owned_cwd = None if cwd else tempfile.TemporaryDirectory()
        self.cwd = cwd or self.owned_cwd.name
        argv = argv or [ZABO]
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.chdir(self.cwd)
                if not iutf8:
                    mode = termios.tcgetattr(0)
                    mode[0] &= ~IUTF8
                    termios.tcsetattr(0, termios.TCSANOW, mode)
                if rows:
                    set_window(0, rows, columns)
                os.execve(argv[0], argv, full_env)
            finally:
                os._exit(127)
        self.seen = b""
        self.status = None

    def read_some(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return None
        try:
            return os.read(self.fd, 65536)
        except OSError:  # EIO: no process has the slave open any more
            return b""

    def expect(self, wanted, timeout=20):
        """Reads until wanted has appeared after everything expected before; returns what came
        in between."""
        deadline = time.monotonic() + timeout
        while wanted not in self.seen:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"{wanted!r} not seen; got {self.seen[-3000:]!r}")
            chunk = self.read_some(left)
            if chunk == b"":
                raise AssertionError(f"{wanted!r} not seen before the end; got {self.seen!r}")
            if chunk:
                self.seen += chunk
        before, _, self.seen = self.seen.partition(wanted)
        return before

    def expect_mode(self, single_keys, timeout=20):
        """Waits until the terminal is in single-key mode without echo (or back in line mode
        with echo): the program has switched it, so a key sent now is read the way it means."""
        deadline = time.monotonic() + timeout
        while True:
            lflag = termios.tcgetattr(self.fd)[3]
            if bool(lflag & (termios.ICANON | termios.ECHO)) != single_keys:
                return
            if time.monotonic() > deadline:
                raise AssertionError(f"terminal mode lflag={lflag:#x} never changed")
            chunk = self.read_some(0.01)
            if chunk:
                self.seen += chunk

    def send(self, data):
        while data:
            written = os.write(self.fd, data)
            data = data[written:]
            # A long paste fills the terminal's queue; the program drains it as it reads.
            if data:
                chunk = self.read_some(0.01)
                if chunk:
                    self.seen += chunk

    def finish(self, timeout=20):
        """Reads to the end of the output (the slave closes when the program exits) and returns
        what was not expected yet; the exit status is kept."""
        rest = b""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            chunk = self.read_some(0.2)
            if chunk == b"":
                break
            if chunk:
                rest += chunk
        _, status = os.waitpid(self.pid, 0)
        self.status = os.waitstatus_to_exitcode(status)
        self.pid = None
        return self.seen + rest

    def close(self):
        if self.pid:
            os.kill(self.pid, 9)
            os.waitpid(self.pid, 0)
            self.pid = None
        os.close(self.fd)
        if self.owned_cwd:
            self.owned_cwd.cleanup()


class Shell(Terminal):
    """An interactive bash without start-up files, for Ctrl-Z, fg and the terminal's mode as the
    shell sees it (stty -g)."""

    PROMPT = b"sh$ "

    def __init__(self, **kwargs):
        env = dict(kwargs.pop("env", {}), PS1="sh$ ", HISTFILE="/dev/null")
        super().__init__(argv=["/bin/bash", "--norc", "--noprofile", "-i"], env=env, **kwargs)
        self.send(b"bind 'set enable-bracketed-paste off' 2>/dev/null; echo ready\n")
        self.expect(b"ready\r\n" + self.PROMPT)

    def run(self, command):
        """Runs a command to its end and returns its output."""
        self.send(command + b"\n")
        self.expect(command + b"\r\n")
        return self.expect(self.PROMPT).rstrip(b"\r\n")

    def child_pid(self):
        """The program the shell runs in the foreground now."""
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            with open(f"/proc/{self.pid}/task/{self.pid}/children") as f:
                children = f.read().split()
            if children:
                return int(children[0])
            time.sleep(0.01)
        raise AssertionError("the shell started nothing")
