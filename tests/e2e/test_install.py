"""What `cmake --install` lays out: the stripped program, its data, the manual page and the
documentation; the installed program reads its data from its own prefix only."""

import gzip
import os
import shutil
import subprocess
import tempfile
import unittest

from zabo_run import SOURCE_DIR, ZABO, SessionCase

PAUSE = b" " * 56 + b"./. (esc:stop)\n"
# L then Enter loads the standard library, H pages the help and Esc stops it.
SESSION = b"L\n\n2 10 Puissance !\nH\n\x1b\n"


class Install(SessionCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="zabo-install-")
        subprocess.run(["cmake", "--install", os.path.dirname(ZABO), "--prefix", cls.prefix],
                       check=True, stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def run_program(self, program, stdin=SESSION):
        return subprocess.run([program], input=stdin, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, cwd=self.dir, timeout=60)

    def test_layout(self):
        expected = ["bin/zabo", "share/doc/zabo/LICENSE", "share/doc/zabo/README.md",
                    "share/doc/zabo/changelog.gz", "share/doc/zabo/copyright",
                    "share/man/man1/zabo.1.gz", "share/zabo/zahelp.txt", "share/zabo/zalib.txt"]
        found = sorted(os.path.relpath(os.path.join(d, f), self.prefix)
                       for d, _, files in os.walk(self.prefix) for f in files)
        self.assertEqual(found, expected)
        with open(os.path.join(self.prefix, "bin", "zabo"), "rb") as f:
            self.assertNotIn(b".symtab", f.read(), "the installed program is not stripped")
        with gzip.open(os.path.join(self.prefix, "share/man/man1/zabo.1.gz")) as f:
            self.assertIn(b".TH ZABO 1", f.read())

    def test_data_comes_from_the_prefix_and_from_nowhere_else(self):
        copy = tempfile.mkdtemp(prefix="zabo-copy-")
        self.addCleanup(shutil.rmtree, copy, ignore_errors=True)
        shutil.copytree(self.prefix, copy, dirs_exist_ok=True, symlinks=True)
        program = os.path.join(copy, "bin", "zabo")
        done = self.run_program(program)
        self.assertEqual(done.returncode, 0)
        self.assertIn(b"1024 \n", done.stdout)
        self.assertEqual(done.stdout.count(PAUSE), 1)
        self.assertNotIn(b"Je ne trouve pas", done.stdout)
        usage = subprocess.run([program, "--help"], stdout=subprocess.PIPE, check=True).stdout
        self.assertIn(os.path.join(os.path.realpath(copy), "share", "zabo").encode(), usage)
        # Without its data the copy finds nothing: not the source tree's, not the first prefix's.
        shutil.rmtree(os.path.join(copy, "share", "zabo"))
        done = self.run_program(program)
        self.assertIn(b"** Je ne trouve pas : zalib.txt\n", done.stdout)
        self.assertIn(b"** Je ne trouve pas : zahelp.txt\n", done.stdout)

    def test_manual_page_renders_without_warnings(self):
        page = os.path.join(SOURCE_DIR, "doc", "zabo.1")
        self.assertTrue(shutil.which("groff"), "groff is needed (apt-get install groff-base)")
        done = subprocess.run(["groff", "-man", "-ww", "-z", page], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
        self.assertEqual((done.returncode, done.stderr), (0, b""))


if __name__ == "__main__":
    unittest.main()
