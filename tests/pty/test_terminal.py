"""The zabo program on a pseudo-terminal: colours, title, the terminal given back at every way
out (Q, Ctrl-D, Ctrl-Z, SIGTERM), TERM=dumb and NO_COLOR, the interrupt keys and the pager."""

import os
import re
import signal
import termios
import unittest

from pty_session import (CYAN, GREEN, POP_TITLE, PRODUCT, RED, RESET, SGR, YELLOW, HAS_EDITOR,
                         Shell, Terminal, ZABO, set_window)

PAUSE = b"./. (esc:stop)"


class TerminalSession(unittest.TestCase):
    def start(self, cls=Terminal, **kwargs):
        term = cls(**kwargs)
        self.addCleanup(term.close)
        return term

    def test_title_banner_and_prompt_colours(self):
        term = self.start()
        # The typed text shows in the default colour, applied right after the prompt.
        start = term.expect(b":- " + YELLOW)
        title = re.search(rb"\x1b\]0;([^\x07]*)\x07", start)
        self.assertIsNotNone(title, start)
        self.assertTrue(title.group(1).startswith(PRODUCT))
        self.assertEqual(start[:title.start()], b"\x1b[22;0t")
        banner = start[title.end():]
        self.assertEqual(banner, GREEN + PRODUCT + b"\r\n\r\n" + YELLOW)
        term.send(b"D\n")
        term.expect(b"D\r\n")  # the line as the editor shows it
        # The stack display in cyan, then the trace prompt in green.
        self.assertEqual(term.expect(b":- " + YELLOW), CYAN + b"S = {} \r\n" + YELLOW + GREEN)
        term.send(b"Q\n")
        rest = term.finish()
        self.assertEqual(term.status, 0)
        # The terminal's own colours and title come back at the end.
        self.assertTrue(rest.endswith(RESET + POP_TITLE), rest)

    def test_end_of_input_ends_the_line_and_restores_the_colours(self):
        term = self.start()
        term.expect(b":- ")
        term.send(b"\x04")
        rest = term.finish()
        self.assertEqual(term.status, 0)
        # The shell's prompt starts on a line of its own.
        self.assertTrue(rest.endswith(b"\r\n" + RESET + POP_TITLE), rest)

    def test_utf8_on_the_terminal(self):
        term = self.start()
        term.expect(b":- ")
        term.send("Pré 3 4 * ! 1054334537205 !.\n§ Pré\n".encode())
        term.expect("12 §\r\n".encode())

    def test_no_color_writes_no_colour_but_keeps_the_title(self):
        for value in ("1", "yes"):
            with self.subTest(NO_COLOR=value):
                term = self.start(env={"NO_COLOR": value})
                start = term.expect(b":- ")
                term.send(b"D\n1\n")
                term.expect(b"S = {1 } ")
                term.send(b"Q\n")
                everything = start + term.finish()
                self.assertEqual(term.status, 0)
                self.assertIsNone(SGR.search(everything), everything)
                self.assertIn(b"\x1b]0;" + PRODUCT, everything)

    def test_empty_no_color_still_colours(self):
        term = self.start(env={"NO_COLOR": ""})
        self.assertIn(GREEN, term.expect(b":- "))

    def test_dumb_or_no_terminal_type_gets_no_escape_sequence(self):
        for term_type in ("dumb", None):
            with self.subTest(TERM=term_type):
                term = self.start(term=term_type, rows=24, columns=80)
                term.expect(b":- ")
                # Trace, the stack display, the help and its pause: all coloured elsewhere.
                term.send(b"D\n1 2 ?\n")
                term.expect(b"S = {1 2 } \r\n")
                term.send(b"H\n")
                term.expect(PAUSE + b"\r\n")
                term.send(b"\x1b")
                term.expect(b":- ")
                term.send(b"Q\n")
                everything = term.finish()
                self.assertEqual(term.status, 0)
                self.assertNotIn(b"\x1b", everything)

    def test_interrupt_keys_stop_an_endless_step(self):
        for key, name in ((b"\x03", "SIGINT"), (b"\x1c", "SIGQUIT")):
            with self.subTest(name):
                term = self.start()
                term.expect(b":- ")
                # The value printed first shows that the run has begun (a terminal in line mode
                # echoes the line before the program has read it, so the two are awaited apart).
                term.send(b"1!()\n")
                term.expect(b"1!()\r\n")
                term.expect(b"1 ")
                term.send(key)
                term.expect(RED + b"Arret de la machine ...\r\n" + YELLOW)
                term.expect(b":- ")
                term.send(b"?\n")
                term.expect(b"S = {1 } \r\n")
                term.expect(b":- ")
                # The handlers stay: a second interrupt stops the next run just as well.
                term.send(b"2!()\n")
                term.expect(b"2!()\r\n")
                term.expect(b"2 ")
                term.send(key)
                term.expect(b"Arret de la machine ...\r\n")
                term.send(b"?\n")
                term.expect(b"S = {1 2 } \r\n")
                term.send(b"Q\n")
                term.finish()
                self.assertEqual(term.status, 0)

    @unittest.skipUnless(HAS_EDITOR, "built without the line editor")
    def test_interrupt_at_the_prompt_drops_the_typed_text_and_prompts_again(self):
        term = self.start()
        term.expect(b":- ")
        term.send(b"12 34")
        term.expect(b"12 34")
        term.send(b"\x03")
        term.expect(b"\r\n" + RED + b"Arret de la machine ...\r\n" + YELLOW)
        term.expect(b":- ")
        # The interrupt has done its work: the line typed after it runs whole.
        term.send(b"5 ! 4 !\n")
        term.expect(b"5 4 \r\n")
        term.expect(b":- ")
        term.send(b"?\n")
        term.expect(b"S = {5 4 } \r\n")
        term.send(b"Q\n")
        term.finish()
        self.assertEqual(term.status, 0)

    def test_pager_keys_are_read_unechoed_one_at_a_time(self):
        # Without a window size the pager keeps its 60 lines; the key is sent the moment the
        # pause line shows, which is when a terminal still in line mode would echo it.
        for term_type in ("xterm", "dumb"):
            with self.subTest(TERM=term_type):
                term = self.start(term=term_type)
                term.expect(b":- ")
                term.send(b"H\n")
                term.expect(PAUSE + b"\r\n")
                # An arrow key sends Esc and more at once: a key that goes on, not Esc.
                term.send(b"\x1b[B")
                page = term.expect(PAUSE + b"\r\n")
                self.assertNotIn(b"[B", page)
                self.assertEqual(page.count(b"\r\n"), 60)
                term.send(b"\x1b")
                term.expect(b":- ")
                # The terminal is back to lines with echo.
                term.send(b"6 !\n")
                self.assertIn(b"6 !\r\n", term.expect(b"6 \r\n"))
                term.send(b"Q\n")
                term.finish()
                self.assertEqual(term.status, 0)

    def test_interrupt_while_the_pager_waits_without_a_window_size(self):
        term = self.start()
        term.expect(b":- ")
        term.send(b"H\n")
        term.expect(PAUSE + b"\r\n")
        term.send(b"\x03")
        term.expect(b"Arret de la machine ...\r\n")
        # Still waiting for the same key.
        term.send(b"\x1b")
        term.expect(b":- ")
        term.send(b"Q\n")
        term.finish()
        self.assertEqual(term.status, 0)

    def test_pager_in_a_window_pages_by_its_height(self):
        term = self.start(rows=24, columns=80)
        term.expect(b":- ")
        term.send(b"H\n")
        term.expect(b"H\r\n")
        # The first page leaves the command's line on the screen: 22 lines and the pause line.
        self.assertEqual(term.expect(PAUSE).count(b"\r\n"), 22)
        term.send(b" ")
        self.assertEqual(term.expect(PAUSE).count(b"\r\n"), 23)
        set_window(term.fd, 10, 80)
        term.send(b" ")
        self.assertEqual(term.expect(PAUSE).count(b"\r\n"), 9)
        term.send(b"\r")
        line = term.expect(PAUSE)
        self.assertEqual(line.count(b"\r\n"), 1)
        # The pause line went away before the line came.
        self.assertTrue(line.startswith(YELLOW + b"\r\x1b[K"), line)
        term.send(b"q")
        term.expect(b"\r\x1b[K\r\n")
        term.expect(b":- ")
        term.send(b"H\n")
        term.expect(PAUSE)
        term.send(b"\x03")
        term.expect(b"\r\x1b[K" + RED + b"Arret de la machine ...\r\n")
        term.expect(b":- ")
        term.send(b"Q\n")
        term.finish()
        self.assertEqual(term.status, 0)


class JobControl(unittest.TestCase):
    """zabo run by an interactive shell: the shell's terminal mode (stty -g) and colours after
    Ctrl-Z and after SIGTERM are the ones it had before zabo started."""

    def setUp(self):
        self.shell = Shell(rows=24, columns=80)
        self.addCleanup(self.shell.close)
        self.mode = self.shell.run(b"stty -g")

    def expect_resumed(self):
        """After fg: the title, then the colour in force when the program stopped (cyan if
        it stopped within the pager's pause line), then the default colour."""
        self.assertIn(b"\x1b]0;" + PRODUCT, self.shell.expect(b"\x07"))
        between = self.shell.expect(YELLOW)
        self.assertRegex(between, rb"^(\x1b\[[0-9;]*m)*$")

    def start_zabo(self):
        self.shell.send(ZABO.encode() + b"\n")
        self.shell.expect(b":- ")
        return self.shell.child_pid()

    def test_ctrl_z_and_fg_at_the_prompt_and_in_the_pager(self):
        shell = self.shell
        self.start_zabo()
        shell.send(b"1 2")
        shell.expect(b"1 2")
        shell.send(b"\x1a")
        stopped = shell.expect(b"Stopped")
        self.assertIn(RESET + POP_TITLE, stopped)
        shell.expect(shell.PROMPT)
        self.assertEqual(shell.run(b"stty -g"), self.mode)
        shell.send(b"fg\n")
        # Title, colour and the line as it was typed come back (the typed text stays with the
        # terminal, undrawn, when lines are read plain).
        self.expect_resumed()
        if HAS_EDITOR:
            shell.expect(b":- 1 2")
        shell.send(b" ?\n")
        # A terminal in line mode drops what was typed when Ctrl-Z is pressed.
        shell.expect(b"S = {1 2 } \r\n" if HAS_EDITOR else b"S = {} \r\n")
        shell.send(b"H\n")
        shell.expect(PAUSE)
        shell.send(b"\x1a")
        shell.expect(b"Stopped")
        shell.expect(shell.PROMPT)
        self.assertEqual(shell.run(b"stty -g"), self.mode)
        shell.send(b"fg\n")
        self.expect_resumed()
        # Single keys again: the space is not echoed and shows the next page.
        shell.expect_mode(single_keys=True)
        shell.send(b" ")
        page = shell.expect(PAUSE)
        self.assertEqual(page.count(b"\r\n"), 23)
        self.assertTrue(page.startswith(b"\r\x1b[K"), page[:40])
        shell.send(b"\x1b")
        shell.expect(b":- ")
        shell.send(b"Q\n")
        shell.expect(shell.PROMPT)
        self.assertEqual(shell.run(b"stty -g"), self.mode)

    def test_a_pager_writing_into_a_closed_pipe_ends_quietly_and_gives_the_terminal_back(self):
        shell = self.shell
        shell.send(ZABO.encode() + b" | head -3; echo status=${PIPESTATUS[0]}\n")
        shell.expect(PRODUCT + b"\r\n")
        shell.send(b"H\n")
        # The pipe may close before the first pause or only at the next page, after a key.
        while b"status=" not in shell.seen:
            chunk = shell.read_some(0.05)
            if chunk:
                shell.seen += chunk
                continue
            lflag = termios.tcgetattr(shell.fd)[3]
            if not lflag & (termios.ICANON | termios.ECHO):
                shell.send(b" ")
                shell.expect(b"status=")
                break
        self.assertEqual(shell.expect(shell.PROMPT).rstrip(b"\r\n"), b"0")
        self.assertEqual(shell.run(b"stty -g"), self.mode)

    def test_sigterm_and_sighup_give_the_terminal_back_and_end_by_the_signal(self):
        for number in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal.Signals(number).name):
                shell = self.shell
                pid = self.start_zabo()
                shell.send(b"H\n")
                shell.expect(PAUSE)
                os.kill(pid, number)
                restored = shell.expect(shell.PROMPT)
                self.assertIn(RESET + POP_TITLE, restored)
                self.assertEqual(shell.run(b"echo $?"), str(128 + number).encode())
                self.assertEqual(shell.run(b"stty -g"), self.mode)


if __name__ == "__main__":
    unittest.main()
