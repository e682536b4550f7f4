"""Standard input that a careless paste or a broken pipe can give: every case must end with the
exact output and status 0, and nothing on the error stream."""

import unittest

from zabo_run import BANNER, run_zabo
from zabo_run import PROMPT as P


CASES = [
    # (what, standard input, standard output after the banner)
    ("a line of 997 bytes is one line", b" " * 994 + b"7 !\n", P + b"7 \n" + P + P),
    ("a line of 998 bytes is two", b" " * 995 + b"7 !\n", P + P + b"7 \n" + P),
    ("a line of 5000 bytes is six pieces", b"1 " * 2500 + b"?\n",
     P * 6 + b"S = {" + b"1 " * 2500 + b"} \n" + P),
    ("NUL bytes end the text of their line", b"1 2\x00 3\n4 ?\n",
     P + P + b"S = {1 2 4 } \n" + P),
    ("invalid UTF-8 passes through as bytes", b"\xc3\x41 \xe2\x82 \xf0\x90\x41 5 !\n",
     P + b"5 \n" + P),
    ("the end of input in the middle of a line", b"1 2 + !", P + b"3 \n" + P),
    ("the end of input while I waits pushes 0 and ends the line",
     b"5 I 6 ?", P + b"I: " + P),
    ("the end of input at a file-name question takes the default",
     b"L", P + b"Librairie: (zalib) :"),
    ("the end of input at a question without default cancels", b"P", P + b"Programme : " + P),
    ("a file-name answer longer than 127 bytes is dropped whole",
     b"P\n" + b"a" * 129 + b"Q\n7 !\n",
     P + b"Programme : Nom de fichier trop long (127 caracteres au plus)\n" + P + b"7 \n" + P),
]


class HostileInput(unittest.TestCase):
    def test_cases(self):
        for what, stdin, stdout in CASES:
            with self.subTest(what):
                result = run_zabo(stdin)
                if what.startswith("the end of input at a file-name question"):
                    # The shipped library loads; only the question and the list start matter.
                    self.assertTrue(result.stdout.startswith(BANNER + stdout))
                    self.assertIn(b"Puissance", result.stdout)
                else:
                    self.assertEqual(result.stdout, BANNER + stdout)
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stderr, b"")

    def test_every_byte_value_in_a_line(self):
        line = bytes(b for b in range(1, 256) if b not in (0x0A, ord("("), ord(")")))
        result = run_zabo(b"\xc2\xa7 " + line + b"\n?\n")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, b"")

    def test_end_of_input_inside_the_pager(self):
        help_text = "".join("ligne %d\n" % i for i in range(1, 200)).encode()
        result = run_zabo(b"H", files={"zahelp.txt": help_text})
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.endswith(b"ligne 59\n" + b" " * 56 +
                                               b"./. (esc:stop)\n\n" + P))

    def test_library_larger_than_the_program_buffer_is_refused_whole(self):
        big = b"Un 1.\n\xa7 " + b"1 X " * (1 << 20) + b"\n"
        result = run_zabo(b"L\ngros\n5 ?\n", files={"gros.txt": big})
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, BANNER + P + b"Librairie: (zalib) :"
                         + b"Fichier gros.txt trop grand..\n" + P + b"S = {5 } \n" + P)


if __name__ == "__main__":
    unittest.main()
