"""Libraries saved with S load back with L; P runs program files."""

import os
import unittest

from zabo_run import SessionCase

MIN = -(2 ** 63)
CHAR_A = 0xF57B3C4D00 + ord("A")


class RoundTrip(SessionCase):
    def test_phrases_and_stack_come_back(self):
        self.write("accent.txt", b"Carr\xe9\t=*.\t\"au carr\xe9\"\n")
        script = (b"L\naccent\n"
                  b"Double =+. \"deux fois\"\n"
                  b"Moins 0 # - .\n"
                  b"0 5 - 7 0 9223372036854775807 - 1 - "
                  + str(CHAR_A).encode() + b" 9223372036854775807\n"
                  b"S\nmienne\n")
        status, out = self.run_zabo(script)
        self.assertEqual(status, 0)
        self.assertEqual(
            self.read("mienne.txt"),
            b"Carr\xe9\t=*.\t\"au carr\xe9\"\n"
            b"Double\t=+.\t\"deux fois\"\n"
            b"Moins\t0 # - .\t\n"
            b"\n\xa7\t0 5 - 7 0 9223372036854775807 - 1 - "
            + str(CHAR_A).encode() + b" 9223372036854775807  ?\n")
        self.assertEqual(sorted(os.listdir(self.dir)), ["accent.txt", "mienne.txt"])

        status, out = self.run_zabo(b"L\nmienne\n4 Double ! 3 Moins !\n")
        self.assertEqual(status, 0)
        self.assertIn(b"S = {-5 7 -9223372036854775808 A9223372036854775807 } \n", out)
        self.assertRegex(out, rb"\[2\] +Double\t")
        self.assertIn(b"8 -3 \n", out)

    def test_crlf_library(self):
        self.write("dos.txt", b"Triple\t==++.\t\"trois\"\r\nUn\t1\r\n.\t\r\n\r\n\xa7\t2 Triple Un ?\r\n")
        status, out = self.run_zabo(b"L\ndos\n")
        self.assertEqual(status, 0)
        self.assertIn(b"S = {6 1 } \n", out)
        self.assertRegex(out, rb"\[1\] +Triple\t")

    def test_stack_of_100000_values(self):
        # 99999 values from 99998 down to 0 (one slot stays free for the 1 of each pass), then 5.
        status, out = self.run_zabo(b"99998 (= 1 -) 5\nS\ngrand\n")
        self.assertEqual(status, 0)
        self.assertNotIn(b"Depassement", out)
        self.assertGreater(os.path.getsize(self.path("grand.txt")), 500000)
        status, out = self.run_zabo(b"L\ngrand\n")
        self.assertEqual(status, 0)
        self.assertNotIn(b"Depassement", out)
        values = list(range(99998, -1, -1)) + [5]
        self.assertEqual(len(values), 100000)
        expected = b"S = {" + b"".join(b"%d " % v for v in values) + b"} \n"
        self.assertIn(expected, out)

    def test_failed_save_keeps_the_old_file(self):
        self.write("vieux.txt", b"Vieux\t1.\t\n")
        os.mkdir(self.path("dossier.d"))
        status, out = self.run_zabo(
            b"Neuf 2.\n5\nS\nabsent/x\nS\ndossier.d\nS\nzalib\nvieux\n")
        self.assertEqual(status, 0)
        self.assertIn(b"Ne peux ecrire dans absent/x.txt\n", out)
        self.assertIn(b"Ne peux ecrire dans dossier.d\n", out)
        self.assertIn(b"est en lecture seule - Choisissez un autre nom..\n", out)
        self.assertNotIn(b"zalib.txt", os.listdir(self.dir))
        self.assertEqual(self.read("vieux.txt"), b"Neuf\t2.\t\n\n\xa7\t5  ?\n")
        self.assertEqual(sorted(os.listdir(self.dir)), ["dossier.d", "vieux.txt"])
        self.assertEqual(os.listdir(self.path("dossier.d")), [])

    def test_program_file_runs_after_a_reset(self):
        self.write("prog.txt", b"Deux 2. 3 + !\n")
        status, out = self.run_zabo(b"9 9\nP\nprog\n?\nP\n\n")
        self.assertEqual(status, 0)
        self.assertIn(b"Programme : \nDeux 2. 3 + !\n\n\n5 \n", out)
        self.assertIn(b"S = {5 } \n", out)
        self.assertIn(b"Programme: (prog.txt) :", out)


if __name__ == "__main__":
    unittest.main()
