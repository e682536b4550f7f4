"""What a user meets at the prompt and at the questions on a terminal: one prompt after an
interrupt, the trace prompt's colours, lines the machine cannot take, questions left with Ctrl-C
or Ctrl-D, Ctrl-D with typed phrases not saved, long lines, the stacks beside the prompt and the
lists that Tab shows."""

import os
import re
import unittest

from pty_session import GREEN, HAS_EDITOR, RED, SGR, YELLOW, Shell, Terminal, ZABO, set_window

MESSAGE = b"Arret de la machine ...\r\n"
CSI = re.compile(rb"\x1b\[[0-9;]*[A-Za-z]")
UP = b"\x1b[A"


def screen_lines(raw):
    """The rows as they stand on the screen once drawn: what follows the last carriage return
    of each, without escape sequences."""
    return [CSI.sub(b"", line).split(b"\r")[-1].replace(b"\x08", b"")
            for line in raw.split(b"\r\n")]


@unittest.skipUnless(HAS_EDITOR, "built without the line editor")
class PromptKeys(unittest.TestCase):
    def start(self, **kwargs):
        term = Terminal(**kwargs)
        self.addCleanup(term.close)
        term.expect(b":- ")
        return term

    def stack(self, term):
        term.send(b"?\n")
        term.expect(b"S = {")
        return term.expect(b"} ").strip()

    def test_one_prompt_after_an_interrupt_stops_a_run(self):
        term = self.start(rows=24, columns=80)
        term.send(b"1!()\n")
        term.expect(b"1!()\r\n")
        term.expect(b"1 ")
        term.send(b"\x03")
        term.expect(MESSAGE)
        term.send(b"7 !\n")
        rows = screen_lines(term.expect(b"7 \r\n"))
        self.assertEqual([row for row in rows if b":-" in row], [b":- 7 !"], rows)

    def test_one_prompt_after_an_interrupt_that_follows_ctrl_z_and_fg(self):
        shell = Shell(rows=24, columns=80)
        self.addCleanup(shell.close)
        shell.send(ZABO.encode() + b"\n")
        shell.expect(b":- ")
        shell.send(b"1!()\n")
        shell.expect(b"1 ")
        shell.send(b"\x1a")
        shell.expect(b"Stopped")
        shell.expect(shell.PROMPT)
        shell.send(b"fg\n")
        shell.expect(b"\x07")  # the title again: the program runs on
        shell.send(b"\x03")
        shell.expect(MESSAGE)
        shell.send(b"7 !\n")
        rows = screen_lines(shell.expect(b"7 \r\n"))
        self.assertEqual([row for row in rows if b":-" in row], [b":- 7 !"], rows)
        shell.send(b"Q\n")
        shell.expect(shell.PROMPT)

    def test_the_trace_prompt_is_drawn_in_its_colour(self):
        for term_type in ("xterm-256color", "screen"):
            with self.subTest(TERM=term_type):
                term = self.start(term=term_type, rows=24, columns=80)
                term.send(b"D\n")
                term.expect(b"S = {} ")
                # Ctrl-A makes the editor draw the line again over the prompt it drew.
                term.send(b"12\x013\n")
                drawn = term.expect(b"S = {312 } ")
                self.assertIn(b"\r" + YELLOW + GREEN + b":-" + YELLOW + b" ", drawn)
                self.assertIsNone(re.search(rb"(?<!\x1b)\[9[0-9];49m", drawn), drawn)
                rows = screen_lines(drawn)
                self.assertEqual([row for row in rows if b":-" in row], [b":- 312"], rows)

    def test_a_line_with_a_character_the_machine_cannot_hold_is_not_run(self):
        term = self.start(rows=24, columns=80)
        for line in ("1 2 €", "Pr€x =."):
            with self.subTest(line):
                term.send(line.encode() + b"\n")
                term.expect("La machine ne connait pas le caractere € (U+20AC) : ligne non "
                            "executee\r\n".encode())
                # Up brings the line back to be mended.
                term.send(UP)
                term.expect(line.encode())
                term.send(b"\x15F\n")
                self.assertNotIn(b"Pr", term.expect(b":- "))
                self.assertEqual(self.stack(term), b"")

    def test_ctrl_c_or_ctrl_d_at_a_question_leaves_it_and_stops_the_line(self):
        for term_type in ("xterm", "dumb"):
            with self.subTest(TERM=term_type):
                self.leave_the_questions(term_type)

    def leave_the_questions(self, term_type):
        term = self.start(rows=24, columns=80, term=term_type)
        for key in (b"\x03", b"\x04"):
            for line, question in ((b"I 5 !", b"I: "), (b"L 5 !", b"Librairie: (zalib) :"),
                                   (b"P 5 !", b"Programme : "),
                                   (b"S 5 !", b"Enregistrer dans : ")):
                with self.subTest(line=line, key=key):
                    term.send(line + b"\n")
                    term.expect(question)
                    term.send(key)
                    # On a line of its own, in its colour.
                    colour = RED if term_type != "dumb" else b""
                    self.assertTrue(term.expect(MESSAGE).endswith(b"\r\n" + colour))
                    term.expect(b":- ")
                    # Nothing pushed, nothing run after it, nothing loaded or written.
                    self.assertEqual(self.stack(term), b"")
                    term.send(b"F\n")
                    self.assertNotIn(b"Puissance", term.expect(b":- "))
                    self.assertEqual(os.listdir(term.cwd), [])
        # Neither key ended the session.
        term.send(b"Q\n")
        term.finish()
        self.assertEqual(term.status, 0)

    def test_ctrl_d_with_typed_phrases_not_saved_warns_once(self):
        term = self.start()
        term.send(b"Ab 1. Cd 2.\n")
        term.expect(b":- ")
        term.send(b"\x04")
        term.expect(b"\r\n2 phrases tapees ne sont pas enregistrees (S les enregistre) ; "
                    b"Ctrl-D encore pour quitter\r\n")
        term.expect(b":- ")
        term.send(b"\x04")
        term.finish()
        self.assertEqual(term.status, 0)
        # Q leaves at once, as ever.
        term = self.start()
        term.send(b"Ab 1.\nQ\n")
        self.assertNotIn(b"enregistree", term.finish())
        self.assertEqual(term.status, 0)

    def test_a_file_name_answer_longer_than_127_bytes_runs_nothing(self):
        term = self.start()
        term.send(b"P\n")
        term.expect(b"Programme : ")
        term.send(b"a" * 129 + b"Q\n")
        term.expect(b"Nom de fichier trop long (127 caracteres au plus)\r\n")
        term.send(b"7 !\n")
        term.expect(b"7 \r\n")
        term.send(b"Q\n")
        term.finish()
        self.assertEqual(term.status, 0)

    def test_the_stacks_beside_the_prompt(self):
        dim = b"\x1b[2mS 3: 7 5 2\x1b[22m "
        cases = [
            # (what, environment, columns, what shows beside the prompt, or None)
            ("a wide window", {"ZABO_RPROMPT": None}, 80, dim),
            ("without colour", {"ZABO_RPROMPT": None, "NO_COLOR": "1"}, 80, b"S 3: 7 5 2"),
            ("turned off", {"ZABO_RPROMPT": "0"}, 80, None),
            ("a narrow window", {"ZABO_RPROMPT": None}, 59, None),
        ]
        for what, env, columns, shown in cases:
            with self.subTest(what):
                term = self.start(rows=24, columns=columns, env=env)
                term.send(b"2 5 7\n?\n")
                drawn = term.expect(b"S = {2 5 7 } ")
                if shown is None:
                    self.assertNotIn(b"S 3", drawn)
                else:
                    self.assertIn(shown, drawn)
                    self.assertEqual(SGR.search(drawn) is None, b"\x1b" not in shown)

    def test_tab_lists_phrases_with_their_comments_and_file_names_shown_safely(self):
        term = self.start(rows=24, columns=80)
        with open(os.path.join(term.cwd, "bibli.txt"), "w") as f:
            f.write('Bonjour\t42 !.\t"dit bonjour en entier"\nBonsoir\t43 !.\n')
        for name in ("a\x1b[31mx.txt", "a\nb.txt", "a\x1b]0;titre\x07.txt"):
            open(os.path.join(term.cwd, name), "w").close()
        term.send(b"L\n")
        term.expect(b"Librairie: (zalib) :")
        term.send(b"a")
        term.expect(b":a")
        term.send(b"\t\t")
        listing = term.expect(b"Librairie: (zalib) :a")
        for shown in (b"a^[[31mx.txt", b"a^Jb.txt", b"a^[]0;titre^G.txt"):
            self.assertIn(shown, listing)
        self.assertNotIn(b"\x1b[31m", listing)
        self.assertNotIn(b"\x1b]0;titre", listing)
        term.send(b"\x15bibli\n")
        term.expect(b":- ")
        term.send(b"Bo\t\t")
        rows = screen_lines(term.expect(b"Bonsoir\r\n"))
        self.assertIn(b"Bonjour  dit bonjour en entier", rows)
        # The window cuts a long comment, short of its last column.
        set_window(term.fd, 24, 20)
        term.send(b"\t")
        rows = screen_lines(term.expect(b"Bonsoir\r\n"))
        self.assertIn(b"Bonjour  dit bonjou", rows)
    def test_ctrl_r_searches_the_history_under_a_french_label(self):
        term = self.start(rows=24, columns=80)
        term.send(b"7 !\n8 !\n71 2 + !\n")
        term.expect(b"73 \r\n")
        everything = b""
        # The most recent line that holds what is typed, then older ones, then none.
        for keys, shown in ((b"\x127", b"recherche '7' : 71 2 + !"),
                            (b"\x12", b"recherche '7' : 7 !"),
                            (b"\x12", b"recherche (rien) '7' : 7 !")):
            term.send(keys)
            everything += term.expect(shown)
        term.send(b"\n")
        everything += term.expect(b"7 \r\n")
        # Ctrl-G gives the line back as it was; an arrow leaves the search to edit the line.
        term.send(b"5\x1271\x07 6 + !\n")
        everything += term.expect(b"11 \r\n")
        term.send(b"\x128" + b"\x1b[D" + b"9\n")
        everything += term.expect(b"\r\n9 \r\n")  # the line 8 9! ran
        # Ctrl-C in the search drops the line as at the prompt.
        term.send(b"\x1271\x03")
        everything += term.expect(MESSAGE)
        self.assertNotIn(b"bck", everything)
        self.assertEqual(self.stack(term), b"7 8 73 7 11 8 9")

    def test_a_huge_window_costs_the_editor_no_more_than_a_sane_one(self):
        def peak_kib(term):
            with open(f"/proc/{term.pid}/status") as f:
                return int(re.search(r"VmHWM:\s*(\d+)", f.read()).group(1))

        for what, start, then in (("at the start", (65535, 65535), None),
                                  ("after a resize", (24, 80), (65535, 65535))):
            with self.subTest(what):
                term = self.start(rows=start[0], columns=start[1])
                if then:
                    set_window(term.fd, *then)
                term.send(b"1 2 + !\n")
                term.expect(b"3 \r\n")
                term.expect(b":- ")
                # A window of 65535 by 65535 cells would be gigabytes.
                self.assertLess(peak_kib(term), 100 * 1024)


if __name__ == "__main__":
    unittest.main()
