"""Runs the built interpreter on scripted standard input inside a fresh directory."""

import os
import shutil
import subprocess
import tempfile
import unittest

ZABO = os.environ.get("ZABO", "")
SOURCE_DIR = os.environ.get("ZABO_SOURCE_DIR", "")


class SessionCase(unittest.TestCase):
    """Each test gets its own empty current directory, removed afterwards."""

    def setUp(self):
        self.assertTrue(ZABO and os.path.exists(ZABO), "ZABO must name the built program")
        self.dir = tempfile.mkdtemp(prefix="zabo-e2e-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def run_zabo(self, stdin, timeout=120):
        """Runs one session; returns (exit status, standard output as bytes)."""
        done = subprocess.run([ZABO], input=stdin, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, cwd=self.dir, timeout=timeout)
        return done.returncode, done.stdout
