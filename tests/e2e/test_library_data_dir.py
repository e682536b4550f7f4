"""H and L then Enter find the shipped files from a directory that holds none."""

import os
import shutil
import subprocess
import tempfile
import unittest

import zabo_run
from zabo_run import SessionCase

PAUSE = b" " * 56 + b"./. (esc:stop)\n"


class ShippedFilesFromAnywhere(SessionCase):
    def test_help_pages_and_esc_stops(self):
        status, out = self.run_zabo(b"H\n\x1b\n")
        self.assertEqual(status, 0)
        self.assertEqual(out.count(PAUSE), 1)
        help_start = out.index(b"ZABO++", out.index(b":- "))
        shown = out[help_start:out.index(PAUSE)]
        self.assertEqual(shown.count(b"\n"), 59)
        self.assertNotIn(b"Je ne trouve pas", out)
        self.assertEqual(os.listdir(self.dir), [])

    def test_help_pages_to_its_end(self):
        status, out = self.run_zabo(b"H\n  \n")
        self.assertEqual(status, 0)
        self.assertGreaterEqual(out.count(PAUSE), 2)
        self.assertIn(b"Bon calcul !", out)

    def test_enter_loads_the_standard_library(self):
        status, out = self.run_zabo(b"L\n\n2 10 Puissance !\n12 18 Pgcd !\nL\n\n")
        self.assertEqual(status, 0)
        self.assertIn(b"Librairie: (zalib) :", out)
        self.assertIn(b"Librairie: (zalib.txt) :", out)
        self.assertNotIn(b"Je ne trouve pas", out)
        self.assertRegex(out, rb"\[1\] +Puissance\t")
        self.assertIn(b"1024 \n", out)
        self.assertIn(b"6 \n", out)
        self.assertEqual(os.listdir(self.dir), [])


class Installed(SessionCase):
    """The program as `cmake --install` lays it out finds its files beside itself."""

    def test_installed_program_finds_help_and_library(self):
        build_dir = os.path.dirname(zabo_run.ZABO)
        prefix = tempfile.mkdtemp(prefix="zabo-install-")
        self.addCleanup(shutil.rmtree, prefix, ignore_errors=True)
        subprocess.run(["cmake", "--install", build_dir, "--prefix", prefix], check=True,
                       stdout=subprocess.DEVNULL)
        installed = os.path.join(prefix, "bin", "zabo")
        done = subprocess.run([installed], input=b"L\n\n2 10 Puissance !\nH\n\x1b\n",
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=self.dir,
                              timeout=60)
        self.assertEqual(done.returncode, 0)
        self.assertIn(b"1024 \n", done.stdout)
        self.assertEqual(done.stdout.count(PAUSE), 1)
        self.assertNotIn(b"Je ne trouve pas", done.stdout)
        usage = subprocess.run([installed, "--help"], stdout=subprocess.PIPE, check=True).stdout
        self.assertIn(os.path.join(os.path.realpath(prefix), "share", "zabo").encode(), usage)


if __name__ == "__main__":
    unittest.main()
