"""Text loaded from a file reaches the terminal as text: its control bytes are shown in caret
form instead of driving the terminal (a retitled window, output hidden by ESC [8m)."""

import os
import unittest

from pty_session import Terminal

LIBRARY = b'Titre "\x1b]0;pirate\x07" 1 .\nCache "\x1b[8m\x7f" 2 .\n'


class LoadedText(unittest.TestCase):
    def test_control_bytes_of_a_file_are_shown_not_obeyed(self):
        term = Terminal()
        self.addCleanup(term.close)
        with open(os.path.join(term.cwd, "ctl.txt"), "wb") as f:
            f.write(LIBRARY)
        term.expect(b":- ")
        for command in (b"L", b"P"):
            with self.subTest(command.decode()):
                term.send(command + b"\nctl\n")
                # The listing (L) or the echo of the text (P) ends with the second body.
                shown = term.expect(b'" 2 .')
                self.assertIn(b'"^[]0;pirate^G"', shown)
                self.assertIn(b'"^[[8m^?', shown)
                self.assertNotIn(b"\x1b]0;pirate", shown)
                self.assertNotIn(b"\x1b[8m", shown)
        term.send(b"Q\n")
        term.finish()
        self.assertEqual(term.status, 0)


if __name__ == "__main__":
    unittest.main()
