"""The zabo program on a pseudo-terminal: colours, title, restored colours at exit, NO_COLOR and
the interrupt keys."""

import os
import pty
import re
import select
import tempfile
import time
import unittest

from zabo_run import PRODUCT, ZABO
SGR = re.compile(rb"\x1b\[[0-9;]*m")
GREEN, CYAN, RED, YELLOW = b"\x1b[92;49m", b"\x1b[96;49m", b"\x1b[91;49m", b"\x1b[93;49m"
RESET = b"\x1b[0m"


class Terminal:
    """zabo started on the slave side of a pseudo-terminal, as from an interactive shell."""

    def __init__(self, no_color=None):
        env = dict(os.environ, TERM="xterm")
        env.pop("NO_COLOR", None)
        if no_color is not None:
            env["NO_COLOR"] = no_color
        self.cwd = tempfile.TemporaryDirectory()
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.chdir(self.cwd.name)
                os.execve(ZABO, [ZABO], env)
            finally:
                os._exit(127)
        self.seen = b""
        self.status = None

    def expect(self, wanted, timeout=20):
        """Reads until wanted has appeared after everything expected before; returns what came
        in between."""
        deadline = time.monotonic() + timeout
        while wanted not in self.seen:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"{wanted!r} not seen; got {self.seen!r}")
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.fd, 4096)
                except OSError:
                    chunk = b""
                if not chunk:
                    raise AssertionError(f"{wanted!r} not seen before the end; got {self.seen!r}")
                self.seen += chunk
        before, _, self.seen = self.seen.partition(wanted)
        return before

    def send(self, data):
        os.write(self.fd, data)

    def finish(self, timeout=20):
        """Reads to the end of the output (the slave closes when zabo exits) and returns what
        was not expected yet; the exit status is kept."""
        rest = b""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], 0.2)
            if not ready:
                continue
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:  # EIO: no process has the slave open any more
                break
            if not chunk:
                break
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
        self.cwd.cleanup()


class TerminalSession(unittest.TestCase):
    def start(self, **kwargs):
        term = Terminal(**kwargs)
        self.addCleanup(term.close)
        return term

    def test_title_banner_and_prompt_colours(self):
        term = self.start()
        # The typed text shows in the default colour, applied right after the prompt.
        start = term.expect(b":- " + YELLOW)
        title = re.search(rb"\x1b\]0;([^\x07]*)\x07", start)
        self.assertIsNotNone(title, start)
        self.assertTrue(title.group(1).startswith(PRODUCT))
        self.assertEqual(start[:title.start()], b"\x1b[22;0t")
        banner = start[title.end():]
        self.assertEqual(banner, GREEN + PRODUCT + b"\r\n\r\n" + YELLOW)
        term.send(b"D\n")
        term.expect(b"D\r\n")  # the line as the editor shows it
        # The stack display in cyan, then the trace prompt in green.
        self.assertEqual(term.expect(b":- " + YELLOW), CYAN + b"S = {} \r\n" + YELLOW + GREEN)
        term.send(b"Q\n")
        rest = term.finish()
        self.assertEqual(term.status, 0)
        # The terminal's own colours and title come back at the end.
        self.assertTrue(rest.endswith(RESET + b"\x1b[23;0t"), rest)

    def test_end_of_input_restores_the_colours(self):
        term = self.start()
        term.expect(b":- ")
        term.send(b"\x04")
        rest = term.finish()
        self.assertEqual(term.status, 0)
        self.assertTrue(rest.endswith(RESET + b"\x1b[23;0t"), rest)

    def test_utf8_on_the_terminal(self):
        term = self.start()
        term.expect(b":- ")
        term.send("Pré 3 4 * ! 1054334537205 !.\n§ Pré\n".encode())
        term.expect("12 §\r\n".encode())

    def test_no_color_writes_no_colour_but_keeps_the_title(self):
        for value in ("1", "yes"):
            with self.subTest(NO_COLOR=value):
                term = self.start(no_color=value)
                start = term.expect(b":- ")
                term.send(b"D\n1\n")
                term.expect(b"S = {1 } ")
                term.send(b"Q\n")
                everything = start + term.finish()
                self.assertEqual(term.status, 0)
                self.assertIsNone(SGR.search(everything), everything)
                self.assertIn(b"\x1b]0;" + PRODUCT, everything)

    def test_empty_no_color_still_colours(self):
        term = self.start(no_color="")
        self.assertIn(GREEN, term.expect(b":- "))

    def test_interrupt_keys_stop_an_endless_step(self):
        for key, name in ((b"\x03", "SIGINT"), (b"\x1c", "SIGQUIT")):
            with self.subTest(name):
                term = self.start()
                term.expect(b":- ")
                term.send(b"1()\n")
                term.expect(b"1()\r\n")
                time.sleep(0.3)  # the loop is running by now
                term.send(key)
                term.expect(RED + b"Arret de la machine ...\r\n" + YELLOW)
                term.expect(b":- ")
                term.send(b"?\n")
                term.expect(b"S = {1 } \r\n")
                term.expect(b":- ")
                # The handlers stay: a second interrupt stops the next run just as well.
                term.send(b"2()\n")
                term.expect(b"2()\r\n")
                time.sleep(0.3)
                term.send(key)
                term.expect(b"Arret de la machine ...\r\n")
                term.send(b"?\n")
                term.expect(b"S = {1 2 } \r\n")
                term.send(b"Q\n")
                term.finish()
                self.assertEqual(term.status, 0)

    def test_interrupt_at_the_prompt_keeps_waiting_for_the_line(self):
        term = self.start()
        term.expect(b":- ")
        term.send(b"\x03")
        term.expect(RED + b"Arret de la machine ...\r\n" + YELLOW)
        # No new prompt: the same read goes on, and the line it gets runs its first step.
        term.send(b"5 ! 4 !\n")
        term.expect(b"5 \r\n")
        term.expect(b":- ")
        term.send(b"?\n")
        term.expect(b"S = {5 } \r\n")
        term.send(b"Q\n")
        term.finish()
        self.assertEqual(term.status, 0)

    def test_pager_keys_are_read_unechoed_one_at_a_time(self):
        term = self.start()
        term.expect(b":- ")
        term.send(b"H\n")
        term.expect(b"./. (esc:stop)\r\n")
        # An arrow key sends Esc and more at once: it is a key that goes on, not Esc.
        term.send(b"\x1b[B")
        page = term.expect(b"./. (esc:stop)\r\n")
        self.assertNotIn(b"[B", page)
        self.assertEqual(page.count(b"\r\n"), 60)
        term.send(b"\x1b")
        term.expect(b":- ")
        # The terminal is back to lines with echo.
        term.send(b"6 !\n")
        self.assertIn(b"6 !\r\n", term.expect(b"6 \r\n"))
        term.send(b"Q\n")
        term.finish()
        self.assertEqual(term.status, 0)

    def test_interrupt_while_the_pager_waits(self):
        term = self.start()
        term.expect(b":- ")
        term.send(b"H\n")
        term.expect(b"./. (esc:stop)\r\n")
        term.send(b"\x03")
        term.expect(b"Arret de la machine ...\r\n")
        # Still waiting for the same key.
        term.send(b"\x1b")
        term.expect(b":- ")
        term.send(b"Q\n")
        term.finish()
        self.assertEqual(term.status, 0)


if __name__ == "__main__":
    unittest.main()
