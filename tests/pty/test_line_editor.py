"""The line editor at the prompt on a pseudo-terminal: editing keys that never reach the machine,
history within and across sessions, completion, long and pasted lines."""

import os
import stat
import subprocess
import tempfile
import unittest

from pty_session import HAS_EDITOR, Terminal, ZABO

LEFT, RIGHT, HOME, END = b"\x1b[D", b"\x1b[C", b"\x1b[H", b"\x1b[F"
DELETE, PAGE_UP, PAGE_DOWN, F5, UP = b"\x1b[3~", b"\x1b[5~", b"\x1b[6~", b"\x1b[15~", b"\x1b[A"
SECTION = "§".encode()

# (what, keys typed before Enter, the S stack the line leaves)
EDITING_CASES = [
    ("left arrow", b"12" + LEFT + b"3", b"132"),
    ("right arrow", b"12" + LEFT + LEFT + RIGHT + b"3", b"132"),
    ("home and end", b"45" + HOME + b"6" + END + b"7", b"6457"),
    ("ctrl-a and ctrl-e", b"1\x012\x053", b"213"),
    ("delete", b"78" + LEFT + DELETE, b"7"),
    ("keys that do nothing", b"9" + PAGE_UP + PAGE_DOWN + F5 + b"\x1b[1;2A", b"9"),
    ("backspace", b"56\x7f", b"5"),
    ("backspace after an accented letter", "3é\x7f4".encode(), b"34"),
    ("ctrl-w", b"5 67\x17", b"5"),
    ("ctrl-u", b"8 9" + LEFT + b"\x15", b"9"),
    ("ctrl-k", b"8 9" + HOME + b"\x0b1", b"1"),
    ("word moves", b"1 2\x1bb3\x1bf4", b"1 324"),
    ("ctrl-l", b"6\x0c7", b"67"),
]


@unittest.skipUnless(HAS_EDITOR, "built without the line editor")
class LineEditor(unittest.TestCase):
    def start(self, **kwargs):
        term = Terminal(**kwargs)
        self.addCleanup(term.close)
        term.opening = term.expect(b":- ")  # the banner and what was said before it
        return term

    def stack(self, term):
        term.send(b"?\n")
        term.expect(b"S = {")
        return term.expect(b"} ").strip()

    def test_editing_keys_edit_and_never_run(self):
        # Whatever the terminal's iutf8 flag says, a character is deleted whole.
        for iutf8 in (True, False):
            term = self.start(rows=24, columns=80, iutf8=iutf8)
            for what, keys, stack in EDITING_CASES:
                with self.subTest(what, iutf8=iutf8):
                    term.send(keys + b"\n")
                    # A key that ran would have shown: D turns the trace on, H opens the help.
                    self.assertEqual(self.stack(term), stack)
                    term.send(SECTION + b"\n")

    def test_history_recalls_searches_and_survives_a_restart(self):
        with tempfile.TemporaryDirectory() as home:
            path = os.path.join(home, "hist")
            term = self.start(env={"ZABO_HISTORY": path})
            term.send(b"7 !\n")
            term.expect(b"7 \r\n")
            # Up recalls the line and it runs again; Ctrl-R finds it by what it holds.
            term.send(b"8 !\n" + UP + UP + b"\n")
            term.expect(b"8 \r\n")
            term.expect(b"7 \r\n")
            term.send(b"\x127\n")
            term.expect(b"7 \r\n")
            # No empty line, no repeat of the line before, no answer to I.
            term.send(b"\n  \n7 !\nI\n")
            term.expect(b"I: ")
            term.send(b"55\n")
            term.expect(b"55")
            term.send(b"\x04")
            term.finish()
            with open(path, "rb") as f:
                self.assertEqual(f.read(), b"7 !\n8 !\n7 !\nI\n")
            self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
            # A new session recalls the last lines.
            term = self.start(env={"ZABO_HISTORY": path})
            term.send(UP + UP + b"\n")
            term.expect(b"7 \r\n")

    def test_history_file_place_and_limits(self):
        with tempfile.TemporaryDirectory() as home:
            default = os.path.join(home, ".local/state/zabo/history")
            xdg = os.path.join(home, "state")
            cases = [
                # (what, environment, the file that gets the line)
                ("default place", {"HOME": home}, default),
                ("XDG_STATE_HOME", {"HOME": home, "XDG_STATE_HOME": xdg},
                 os.path.join(xdg, "zabo/history")),
                ("turned off", {"HOME": home, "ZABO_HISTORY": ""}, None),
            ]
            for what, env, path in cases:
                with self.subTest(what):
                    env = dict(env)
                    if "ZABO_HISTORY" not in env:
                        env["ZABO_HISTORY"] = None
                    term = self.start(env=env)
                    term.send(b"1 !\n\x04")
                    term.finish()
                    if path:
                        with open(path, "rb") as f:
                            self.assertEqual(f.read(), b"1 !\n")
                        os.remove(path)
                    self.assertEqual(
                        [name for _, _, names in os.walk(home) for name in names], [])
            # The file grows a little past 1000 lines, then keeps the last 1000.
            path = os.path.join(home, "full")
            for held, kept in ((1000, 1001), (1099, 1000)):
                with open(path, "w") as f:
                    f.write("".join(f"{i}\n" for i in range(1, held + 1)))
                term = self.start(env={"ZABO_HISTORY": path})
                term.send(b"X\n\x04")
                term.finish()
                with open(path) as f:
                    lines = f.read().splitlines()
                self.assertEqual((len(lines), lines[0], lines[-1]),
                                 (kept, str(held + 2 - kept), "X"))

    def test_a_history_that_is_no_regular_file_is_left_alone(self):
        with tempfile.TemporaryDirectory() as home:
            fifo = os.path.join(home, "tube")
            os.mkfifo(fifo)
            for path, kind in ((fifo, stat.S_ISFIFO), ("/dev/zero", stat.S_ISCHR),
                               ("/dev/null", stat.S_ISCHR)):
                with self.subTest(path):
                    # The prompt comes at once, and the terminal edits the line as ever.
                    term = self.start(env={"ZABO_HISTORY": path})
                    term.send(b"12" + LEFT + b"3 ?\n")
                    term.expect(b"S = {13 }")
                    term.send(b"Q\n")
                    everything = term.opening + term.finish()
                    self.assertEqual(term.status, 0)
                    self.assertEqual(everything.count(b"historique"), 1, everything)
                    self.assertTrue(kind(os.stat(path).st_mode))

    def test_a_line_that_is_no_utf8_hides_no_older_line(self):
        with tempfile.TemporaryDirectory() as home:
            path = os.path.join(home, "hist")
            with open(path, "wb") as f:
                f.write(b"5 6 7 ?\n\xff 2 ?\n3 ?\n")
            term = self.start(env={"ZABO_HISTORY": path})
            term.send(UP + UP + b"\n")
            # The byte comes back as the machine's character it was typed as.
            term.expect(b"S = {2 }")
            term.send(UP + UP + UP + UP + b"\n")
            term.expect(b"S = {2 5 6 7 }")
            term.send(b"Q\n")
            term.finish()
            with open(path, "rb") as f:
                self.assertTrue(f.read().startswith(b"5 6 7 ?\n\xff 2 ?\n3 ?\n"))

    def test_a_history_file_that_cannot_be_written_says_so_once(self):
        with tempfile.TemporaryDirectory() as home:
            term = self.start(env={"ZABO_HISTORY": home})  # a directory
            term.send(b"1 !\n")
            everything = term.opening + term.expect(b"1 \r\n")
            term.send(b"2 !\n")
            everything += term.expect(b"2 \r\n")
            term.send(b"Q\n")
            everything += term.finish()
            self.assertEqual(term.status, 0)
            self.assertEqual(everything.count(b"historique"), 1, everything)

    def test_tab_completes_a_loaded_phrase_and_a_file_name(self):
        with tempfile.TemporaryDirectory() as cwd:
            with open(os.path.join(cwd, "bibli.txt"), "w") as f:
                f.write("Bonjour 42 !.\nBonsoir 43 !.\n")
            term = self.start(cwd=cwd)
            term.send(b"L\n")
            term.expect(b"Librairie: (zalib) :")
            # The current directory's file, completed with its extension.
            term.send(b"bib\t")
            term.expect(b"li.txt")
            term.send(b"\n")
            term.expect(b":- ")
            # Two names fit: their common part, then the list of both; one fits: it is taken.
            term.send(b"Bo\t\t")
            listing = term.expect(b"Bonsoir")
            self.assertIn(b"Bonjour", listing)
            term.send(b"j\t\n")
            term.expect(b"42 \r\n")

    def test_a_long_typed_line_runs_as_through_a_pipe(self):
        line = b"1" + b" 1+" * 2000
        self.assertEqual(len(line), 6001)
        with tempfile.TemporaryDirectory() as cwd:
            piped = subprocess.run([ZABO], input=line + b"\n?\n", stdout=subprocess.PIPE,
                                   cwd=cwd, timeout=60).stdout
        term = self.start(rows=24, columns=80)
        term.send(line + b"\n")
        # Said once, before the pieces run.
        term.expect(b"Ligne de 6001 caracteres : la machine en prend 997 a la fois, elle est "
                    b"executee en morceaux\r\n")
        term.send(b"?\n")
        term.expect(b"S = {")
        self.assertEqual(b"S = {" + term.expect(b"} ") + b"} ", b"S = {2001 } ")
        self.assertIn(b"S = {2001 } ", piped)
        self.assertNotIn(b"Ligne de", piped)

    def test_pasted_lines_run_one_after_another(self):
        term = self.start()
        term.send(b"1 !\n2 !\n3 !\n")
        for value in (b"1", b"2", b"3"):
            term.expect(value + b" !\r\n" + value + b" \r\n")


if __name__ == "__main__":
    unittest.main()
