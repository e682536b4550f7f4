"""Transcripts of the zabo program through pipes: standard input fed, standard output compared
byte for byte, each case in a fresh empty directory."""

import os
import re
import signal
import subprocess
import tempfile
import unittest

from zabo_run import BANNER, ZABO, run_zabo
from zabo_run import PROMPT as P


# The char value of a byte: 0xF5 above, 0x7B3C4D00 and the byte below.
def char_value(byte):
    return str(0xF57B3C4D00 + byte).encode()


CASES = [
    # (what, standard input, standard output after the banner, exit status)
    ("worked example", b"2 3 + !\n?\n", P + b"5 \n" + P + b"S = {5 } \n" + P, 0),
    ("empty line", b"\n", P + P, 0),
    ("last line without newline", b"4 !", P + b"4 \n" + P, 0),
    ("definition line runs nothing", b"Carre =*. 5 !\n7 Carre !\n",
     P + P + b"49 \n" + P, 0),
    ("a definition cut by its line end is dropped; the line runs",
     b"Ab 1\n2.\n?\n", P + P + P + b"S = {1 2 } \n" + P, 0),
    ("definitions then a section sign typed in UTF-8",
     b"Un 1. Deux 2. \xc2\xa7 Un Deux + !\n", P + b"3 \n" + P, 0),
    ("a raw section mark byte works too", b"1 2\xf5 3 !\n?\n",
     P + b"3 \n" + P + b"S = {3 } \n" + P, 0),
    ("a section mark alone empties the stacks", b"1 2 <\n\xc2\xa7\n?\n",
     P + P + P + b"S = {} \n" + P, 0),
    ("unbalanced parentheses drop the line", b"1 (\nUn 5.(\n2 !\nUn\n",
     P + b"Verifier les (..)\n" + P + b"Verifier les (..)\n" + P + b"2 \n" + P + P, 0),
    ("a line longer than 997 bytes is read in pieces", b" " * 997 + b"5 !\n",
     P + P + b"5 \n" + P, 0),
    ("a number cut by the piece boundary", b" " * 995 + b"1234?\n",
     P + P + b"S = {12 34 } \n" + P, 0),
    ("trace shows the stacks after each run", b"D\n1 2 +\nAb 1.\nD\n",
     P + b"S = {} \n" + P + b"S = {3 } \n" + P + P + P, 0),
    ("the endless-loop guard", b"1(1+)\n", P + b"Boucle sans fin...1000000003\n" + P, 0),
    ("quit ends at once with status 0", b"1 !\nQ 2 !\n3 !\n", P + b"1 \n" + P, 0),
    ("end of input at the prompt", b"", P, 0),
    ("an accented name typed in UTF-8 is listed in UTF-8",
     "Résultat 42.\nRésultat !\nF\n".encode(),
     P + P + b"42 \n" + P + b"[1] " + b" " * 12 + "Résultat\t\t42.\n\n".encode() + P, 0),
    ("output bytes from 0x80 up are shown in UTF-8",
     char_value(0x82) + b" ! " + char_value(0xF5) + b" ! " + char_value(0xB0) + b" !\n",
     P + "é§░\n".encode() + P, 0),
    ("a character code page 850 lacks becomes '?'", "7 €\n".encode(),
     P + b"S = {7 } \n" + P, 0),
    ("bytes that are not UTF-8 pass through", b"\xff\x82 5 !\n", P + b"5 \n" + P, 0),
]


class Transcripts(unittest.TestCase):
    def test_cases(self):
        for what, stdin, stdout, status in CASES:
            with self.subTest(what):
                result = run_zabo(stdin)
                out = result.stdout
                if what == "the endless-loop guard":
                    # A billion instructions take more than 12 s on a slow or instrumented
                    # build; the run-time report then rightly follows the guard's message.
                    out = re.sub(rb"-- Temps : \d+ sec\.\n", b"", out)
                self.assertEqual(out, BANNER + stdout)
                self.assertEqual(result.returncode, status)
                self.assertEqual(result.stderr, b"")

    def test_every_byte_from_0x80_up_is_shown_as_its_code_page_850_character(self):
        # Four lines of 32 characters each, to stay below the length of a line.
        stdin, expected = b"", P
        for first in range(0x80, 0x100, 32):
            line = range(first, first + 32)
            stdin += b" ".join(char_value(b) + b" !" for b in line) + b"\n"
            expected += bytes(line).decode("cp850").encode("utf-8") + b"\n" + P
        self.assertEqual(run_zabo(stdin).stdout, BANNER + expected)

    def test_no_escape_sequence_through_a_pipe(self):
        env = dict(os.environ, TERM="xterm-256color")
        env.pop("NO_COLOR", None)
        result = run_zabo(b"D\n1\n", env=env)
        self.assertNotIn(b"\x1b", result.stdout)

    def test_output_into_a_closed_pipe_ends_quietly(self):
        with tempfile.TemporaryDirectory() as cwd:
            proc = subprocess.Popen([ZABO], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, cwd=cwd)
            proc.stdout.close()
            # The line prints for ever; only the closed pipe can end it.
            _, err = proc.communicate(b"1 (!)\n", timeout=60)
            self.assertEqual(err, b"")
            # Its own end, not death by SIGPIPE: a closed pipe is no failure of the run.
            self.assertEqual(proc.returncode, 0)


class Options(unittest.TestCase):
    def test_version(self):
        result = run_zabo(b"1 !\n", args=("--version",))
        self.assertEqual(result.stdout, b"ZABO++ 1.0.10\n")
        self.assertEqual(result.returncode, 0)

    def test_help(self):
        result = run_zabo(b"1 !\n", args=("--help",))
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.startswith(b"ZABO++ 1.0.10"))
        for needed in (b"Usage", b"Ctrl-C", b"zahelp.txt", b"zalib.txt"):
            self.assertIn(needed, result.stdout)
        # Run from the build tree, the files are those of the source tree.
        source = os.environ.get("ZABO_SOURCE_DIR")
        if source:
            self.assertIn(os.path.join(source, "data", "zahelp.txt").encode(), result.stdout)
        # The interpreter itself does not start.
        self.assertNotIn(BANNER + P, result.stdout)


if __name__ == "__main__":
    unittest.main()
