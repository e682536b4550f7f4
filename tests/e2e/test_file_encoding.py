"""Library files written by a UTF-8 editor load as their Windows-1252 twins do; saves stay in
Windows-1252 unless ZABO_FILE_ENCODING=utf-8 asks for UTF-8."""

import os
import unittest

from zabo_run import SessionCase, run_zabo

# Accented names and comments, a comment with a character code page 850 lacks, and a stack
# section behind the section sign.
LIBRARY = ("Carré\t=*.\t\"le carré du sommet\"\n"
           "Elève\t1+.\t\"l’élève suit : n → n+1\"\n"
           "\n§\t3 4  ?\n")


class FileEncoding(SessionCase):
    def session(self, stdin, env=None):
        done = run_zabo(stdin, env=env, cwd=self.dir)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        return done.stdout

    def test_utf8_library_loads_as_its_windows_1252_twin(self):
        self.write("ansi.txt", LIBRARY.encode("cp1252", errors="replace"))
        self.write("utf8.txt", LIBRARY.encode())
        outputs = {name: self.session(b"L\n" + name + b"\n5 Carr\xc3\xa9 El\xc3\xa8ve !\n")
                   for name in (b"ansi.txt", b"utf8.txt")}
        self.assertEqual(outputs[b"ansi.txt"], outputs[b"utf8.txt"])
        listing = outputs[b"utf8.txt"]
        self.assertIn("Carré\t\t=*.".encode(), listing)
        self.assertIn("S = {3 4 }".encode(), listing)
        self.assertIn(b"26 \n", listing)

    def test_saves_are_windows_1252_unless_utf8_is_asked_for(self):
        self.write("utf8.txt", LIBRARY.encode())
        load_and_save = b"L\nutf8.txt\nS\nsaved.txt\n"
        self.session(load_and_save)
        ansi = self.read("saved.txt")
        self.assertIn("Carré\t=*.".encode("cp1252"), ansi)
        env = dict(os.environ, ZABO_FILE_ENCODING="utf-8")
        self.session(load_and_save, env)
        self.assertEqual(self.read("saved.txt"), ansi.decode("cp1252").encode())
        # The UTF-8 save loads back as the same library.
        again = self.session(b"L\nsaved.txt\nS\nback.txt\n")
        self.assertIn("Elève".encode(), again)
        self.assertEqual(self.read("back.txt"), ansi)


if __name__ == "__main__":
    unittest.main()
