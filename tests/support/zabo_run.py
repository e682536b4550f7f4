"""What the end-to-end and terminal tests share: the program under test, its banner and prompt,
and runs of it through pipes, each in a fresh empty directory."""

import os
import shutil
import subprocess
import tempfile
import unittest

ZABO = os.path.abspath(os.environ.get("ZABO", "zabo"))
SOURCE_DIR = os.environ.get("ZABO_SOURCE_DIR", "")
PRODUCT = b"ZABO++ 1.0.10"
BANNER = PRODUCT + b"\n\n"
PROMPT = b":- "


def run_zabo(stdin, args=(), env=None, cwd=None, files=None, timeout=120):
    """Runs the program with stdin from a pipe; returns the CompletedProcess (bytes). Without
    cwd it runs in a fresh directory holding files ({name: bytes}), removed afterwards."""
    if cwd is not None:
        return subprocess.run([ZABO, *args], input=stdin, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, cwd=cwd, env=env, timeout=timeout)
    with tempfile.TemporaryDirectory(prefix="zabo-e2e-") as fresh:
        for name, data in (files or {}).items():
            with open(os.path.join(fresh, name), "wb") as f:
                f.write(data)
        return run_zabo(stdin, args, env, fresh, None, timeout)


class SessionCase(unittest.TestCase):
    """Each test gets its own empty current directory, removed afterwards."""

    def setUp(self):
        self.assertTrue(os.path.exists(ZABO), "ZABO must name the built program")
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
        done = run_zabo(stdin, cwd=self.dir, timeout=timeout)
        return done.returncode, done.stdout
