"""Saves that respect the file system, file names in UTF-8, endless and interrupted loads, and
standard output that cannot be written. Cases that root would hide run as an unprivileged
user (nobody) when the tests run as root."""

import fcntl
import os
import resource
import shutil
import signal
import stat
import subprocess
import tempfile
import termios
import time
import unittest

from zabo_run import SessionCase, ZABO

NOBODY = 65534
SAVED = b"Aa\t1 .\t\n"
AS_ROOT = os.geteuid() == 0


def sanitized(program):
    """AddressSanitizer reserves terabytes of address space: no address-space limit then."""
    with open(program, "rb") as f:
        return b"__asan_init" in f.read()


class AsUser(SessionCase):
    def setUp(self):
        super().setUp()
        # The program is copied into the test's directory, which the unprivileged user owns,
        # so that it can run it whatever the permissions above the build tree.
        self.program = self.path("zabo")
        shutil.copy(ZABO, self.program)
        if AS_ROOT:
            os.chown(self.dir, NOBODY, NOBODY)

    def run_as_user(self, stdin):
        """zabo as an unprivileged user: nobody when the tests run as root."""
        extra = dict(user=NOBODY, group=NOBODY, extra_groups=[]) if AS_ROOT else {}
        done = subprocess.run([self.program], input=stdin, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, cwd=self.dir, timeout=60, **extra)
        return done.returncode, done.stdout

    def make(self, name, data=b"vieux\n", mode=0o644):
        self.write(name, data)
        os.chmod(self.path(name), mode)
        if AS_ROOT:
            os.chown(self.path(name), NOBODY, NOBODY)

    def leftovers(self):
        return [n for n in os.listdir(self.dir) if n.endswith(".tmp")]


class Saves(AsUser):
    def test_the_file_system_decides_where_and_how_the_save_goes(self):
        def read_only(d):
            self.make("lib.txt", mode=0o444)

        def private(d):
            self.make("lib.txt", mode=0o600)

        def symlink(d):
            self.make("cible.txt")
            os.symlink("cible.txt", self.path("lib.txt"))

        def dangling_symlink(d):
            os.symlink("neuve.txt", self.path("lib.txt"))

        def hard_link(d):
            self.make("lib.txt")
            os.link(self.path("lib.txt"), self.path("autre.txt"))

        def closed_directory(d):
            os.mkdir(self.path("clos"))
            self.make("clos/lib.txt")
            os.chmod(self.path("clos"), 0o555)
            if AS_ROOT:
                os.chown(self.path("clos"), NOBODY, NOBODY)

        # (what, set-up, answer, message expected, {file: (content, mode)}, symbolic links)
        cases = [
            ("a read-only library is refused", read_only, b"lib",
             b"Ne peux ecrire dans lib.txt\n", {"lib.txt": (b"vieux\n", 0o444)}, []),
            ("a private library stays private", private, b"lib", None,
             {"lib.txt": (SAVED, 0o600)}, []),
            ("a link leads to its target", symlink, b"lib", None,
             {"cible.txt": (SAVED, 0o644)}, ["lib.txt"]),
            ("a link to no file makes its target", dangling_symlink, b"lib", None,
             {"neuve.txt": (SAVED, None)}, ["lib.txt"]),
            ("hard links stay one file", hard_link, b"lib", None,
             {"lib.txt": (SAVED, 0o644), "autre.txt": (SAVED, 0o644)}, []),
            ("a closed directory still lets its file be written", closed_directory, b"clos/lib",
             None, {"clos/lib.txt": (SAVED, 0o644)}, []),
        ]
        for what, set_up, answer, message, files, links in cases:
            with self.subTest(what):
                for name in os.listdir(self.dir):
                    if name != "zabo":
                        path = self.path(name)
                        if os.path.isdir(path) and not os.path.islink(path):
                            os.chmod(path, 0o755)
                            shutil.rmtree(path)
                        else:
                            os.remove(path)
                set_up(self.dir)
                inode = os.stat(self.path(next(iter(files)))).st_ino if what.startswith(
                    "hard") else None
                status, out = self.run_as_user(b"Aa 1 .\nS\n" + answer + b"\n")
                self.assertEqual(status, 0)
                if message:
                    self.assertIn(message, out)
                else:
                    self.assertNotIn(b"Ne peux", out)
                for name, (content, mode) in files.items():
                    self.assertEqual(self.read(name), content, name)
                    if mode is not None:
                        self.assertEqual(stat.S_IMODE(os.stat(self.path(name)).st_mode), mode, name)
                for name in links:
                    self.assertTrue(os.path.islink(self.path(name)), name)
                if inode is not None:
                    self.assertEqual(os.stat(self.path("autre.txt")).st_ino, inode)
                self.assertEqual(self.leftovers(), [])

    def test_the_next_save_clears_what_killed_saves_left(self):
        self.make("lib.txt")
        os.link(self.path("lib.txt"), self.path("lien.txt"))
        # Saves of a large stack, over and over, each session killed at some point of one.
        stdin = library_of_100_phrases() + b"S\nlib\n" * 200
        extra = dict(user=NOBODY, group=NOBODY, extra_groups=[]) if AS_ROOT else {}
        for attempt in range(20):
            proc = subprocess.Popen([self.program], stdin=subprocess.PIPE,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    cwd=self.dir, **extra)
            proc.stdin.write(stdin[:len(stdin) - 6 * attempt])
            proc.stdin.flush()
            time.sleep(0.005 * (attempt % 7))
            proc.kill()
            proc.wait()
            proc.stdin.close()
        status, out = self.run_as_user(b"Aa 1 .\nS\nlib\n")
        self.assertNotIn(b"Ne peux", out)
        self.assertEqual(self.read("lib.txt"), SAVED)
        self.assertEqual(os.stat(self.path("lien.txt")).st_nlink, 2)
        self.assertEqual(self.leftovers(), [])

    def test_a_fifo_is_written_into(self):
        os.mkfifo(self.path("tube.txt"))
        if AS_ROOT:
            os.chown(self.path("tube.txt"), NOBODY, NOBODY)
        # The reader is there first, so that the save's open does not wait.
        reader = os.open(self.path("tube.txt"), os.O_RDONLY | os.O_NONBLOCK)
        try:
            status, out = self.run_as_user(b"Aa 1 .\nS\ntube\n")
            self.assertEqual(os.read(reader, 4096), SAVED)
        finally:
            os.close(reader)
        self.assertEqual(status, 0)
        self.assertTrue(stat.S_ISFIFO(os.stat(self.path("tube.txt")).st_mode))

    @unittest.skipUnless(AS_ROOT, "only root can give a file to another user or make a device")
    def test_root_keeps_the_owner_and_writes_into_a_device(self):
        self.make("lib.txt", mode=0o640)
        status, out = self.run_zabo(b"Aa 1 .\nS\nlib\n")
        info = os.stat(self.path("lib.txt"))
        self.assertEqual((info.st_uid, info.st_gid, stat.S_IMODE(info.st_mode)),
                         (NOBODY, NOBODY, 0o640))
        self.assertEqual(self.read("lib.txt"), SAVED)
        try:
            os.mknod(self.path("nul.txt"), stat.S_IFCHR | 0o666, os.makedev(1, 3))
        except PermissionError:
            self.skipTest("no device nodes here")
        status, out = self.run_zabo(b"Aa 1 .\nS\nnul\n")
        self.assertNotIn(b"Ne peux", out)
        self.assertTrue(stat.S_ISCHR(os.stat(self.path("nul.txt")).st_mode))


def library_of_100_phrases():
    """100 phrases with 255-byte bodies: about 26 KB once saved."""
    names = [b"P" + bytes([a, b]) for a in range(0x61, 0x6B) for b in range(0x61, 0x6B)]
    return b"".join(name + b" " + b"1" * 253 + b" .\n" for name in names)


class FullDisk(AsUser):
    """Saves on a 64 KiB file system that runs out of room, as the unprivileged user."""

    def setUp(self):
        super().setUp()
        self.disk = self.path("disque")
        os.mkdir(self.disk)
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k,mode=0755", "tmpfs",
                               self.disk], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if done.returncode != 0:
            self.skipTest("a 64 KiB tmpfs cannot be mounted here (needs root and mount "
                          "rights): " + done.stderr.decode(errors="replace").strip())
        self.addCleanup(subprocess.run, ["umount", "-l", self.disk])
        if AS_ROOT:
            os.chown(self.disk, NOBODY, NOBODY)

    def on_disk(self, name):
        return os.path.join(self.disk, name)

    def fill(self, free_bytes):
        """Leaves about free_bytes free on the small disk."""
        info = os.statvfs(self.disk)
        with open(self.on_disk("plein"), "wb") as f:
            f.write(b"x" * (info.f_bavail * info.f_frsize - free_bytes))

    def test_a_save_in_place_never_destroys_the_old_library(self):
        old = b"Vieux\t1 .\tle vieux\n"
        new_size = 100 * 260
        # (what, free bytes, hard link, directory writable, whether the save goes through)
        cases = [
            ("a hard link with room for the text but not for a second copy", 40 * 1024, True,
             True, True),
            ("a hard link on a full disk", 12 * 1024, True, True, False),
            ("a closed directory on a full disk", 12 * 1024, False, False, False),
            ("a closed directory with room", 40 * 1024, False, False, True),
        ]
        for what, free, linked, open_directory, fits in cases:
            with self.subTest(what):
                os.chmod(self.disk, 0o755)
                for name in os.listdir(self.disk):
                    os.remove(self.on_disk(name))
                with open(self.on_disk("lib.txt"), "wb") as f:
                    f.write(old)
                if AS_ROOT:
                    os.chown(self.on_disk("lib.txt"), NOBODY, NOBODY)
                if linked:
                    os.link(self.on_disk("lib.txt"), self.on_disk("lib-link.txt"))
                self.fill(free)
                self.assertLess(free, 2 * new_size)
                if not open_directory:
                    os.chmod(self.disk, 0o555)
                status, out = self.run_as_user(library_of_100_phrases()
                                               + b"S\ndisque/lib\nQ\n")
                self.assertEqual(status, 0)
                with open(self.on_disk("lib.txt"), "rb") as f:
                    saved = f.read()
                if fits:
                    self.assertNotIn(b"Ne peux", out)
                    self.assertEqual(len(saved.splitlines()), 100)
                else:
                    self.assertIn(b"Ne peux ecrire dans disque/lib.txt\n", out)
                    self.assertEqual(saved, old)
                if linked:
                    self.assertEqual(os.stat(self.on_disk("lib-link.txt")).st_nlink, 2)
                    with open(self.on_disk("lib-link.txt"), "rb") as f:
                        self.assertEqual(f.read(), saved)
                self.assertEqual([n for n in os.listdir(self.disk) if n.endswith(".tmp")], [])


class Names(SessionCase):
    def test_names_meet_the_file_system_in_utf8_without_a_cr(self):
        self.write("café.txt", b"Triple\t==++.\t\n")
        status, out = self.run_zabo("L\ncafé\n2 Triple ! X\nS\nnoël\n".encode()
                                    + b"S\r\ncrlf\r\n")
        self.assertEqual(status, 0)
        self.assertIn(b"6 \n", out)
        self.assertEqual(sorted(os.listdir(self.dir)), ["café.txt", "crlf.txt", "noël.txt"])
        self.assertEqual(self.read("noël.txt"), b"Triple\t==++.\t\n")


class Loads(SessionCase):
    def limited(self):
        if sanitized(ZABO):
            return None
        gib = 1 << 30
        return lambda: resource.setrlimit(resource.RLIMIT_AS, (gib, gib))

    def test_an_endless_source_is_refused_once_it_cannot_fit(self):
        for command in (b"L", b"P"):
            with self.subTest(command.decode()):
                done = subprocess.run([ZABO], input=b"3\n" + command + b"\n/dev/./zero\n?\n",
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      cwd=self.dir, timeout=60, preexec_fn=self.limited())
                self.assertEqual(done.returncode, 0)
                self.assertIn(b"Fichier /dev/./zero trop grand..\n:- S = {3 } \n", done.stdout)

    def test_an_interrupted_load_uses_nothing_of_the_file(self):
        os.mkfifo(self.path("lent.txt"))
        proc = subprocess.Popen([ZABO], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, cwd=self.dir)
        try:
            proc.stdin.write(b"7\nL\nlent\n")
            proc.stdin.flush()
            # The open returns once the program opened the FIFO to read it.
            writer = os.open(self.path("lent.txt"), os.O_WRONLY)
            os.write(writer, b"Aa 1 .\n\xa7 5 ?\nBb 2 .")
            # Once the program has taken every byte, it waits for the rest of the library.
            while True:
                left = bytearray(4)
                fcntl.ioctl(writer, termios.FIONREAD, left)
                if int.from_bytes(left, "little") == 0:
                    break
                time.sleep(0.01)
            proc.send_signal(signal.SIGINT)
            out, _ = proc.communicate(b"?\nF\n", timeout=60)
            os.close(writer)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        self.assertEqual(proc.returncode, 0)
        self.assertIn(b"Arret de la machine ...\n", out)
        self.assertIn(b"S = {7 } \n", out)
        self.assertNotIn(b"Aa", out)


class Output(SessionCase):
    def test_output_that_cannot_be_written_is_said_once_and_fails(self):
        for script in (b"1 !\n", b"100000(!1-)\nQ\n"):
            with self.subTest(script), open("/dev/full", "wb") as full:
                done = subprocess.run([ZABO], input=script, stdout=full, stderr=subprocess.PIPE,
                                      cwd=self.dir, timeout=60)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stderr.count(b"\n"), 1, done.stderr)
                self.assertEqual(done.stderr, b"zabo: ecriture impossible sur la sortie "
                                              b"standard : plus de place sur le disque\n")

    def test_control_bytes_pass_through_a_pipe_as_they_are(self):
        status, out = self.run_zabo(b"Aa \"\x1b[8m\x07\" 1 .\nF\n")
        self.assertEqual(status, 0)
        self.assertIn(b"\x1b[8m\x07", out)


if __name__ == "__main__":
    unittest.main()
