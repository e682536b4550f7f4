"""The command line: scripts from a file, from standard input and from -e, the session that may
follow them, and the errors of a wrong command line."""

import os
import re
import signal
import stat
import subprocess
import unittest

from zabo_run import BANNER, PROMPT as P, ZABO, SessionCase, run_zabo

USAGE = b"Usage : zabo [-e LIGNE]... [-i] [-q] [FICHIER [ARG]...]\n"

SQUARE = b'Carre =*. "le carre du sommet"\n'

SCRIPTS = [
    # (what, script file, arguments after it, standard input, standard output)
    ("definitions, runs and I answered from standard input",
     SQUARE + b"I Carre !\n2 3 + !\n", (), b"5\n", b"I: 25 \n5 \n"),
    ("the messages and the guard as at the prompt",
     b"1 (\n1(1+)\n7 !\n", (), b"", b"Verifier les (..)\nBoucle sans fin...1000000003\n7 \n"),
    ("Q ends the script at once", b"1 !\nQ\n2 !\n", (), b"", b"1 \n"),
    ("a last line without its line end", b"4 !", (), b"", b"4 \n"),
    ("arguments after the file belong to the script", b"6 !\n", ("-x", "--y"), b"", b"6 \n"),
    ("the stack and the phrases carry over from line to line",
     SQUARE + b"3\nCarre\n? F\n", (), b"",
     b"S = {9 } \n[1] " + b" " * 15 + b"Carre\t\t=*.\n\n"),
    ("a line longer than a typed line runs in pieces, as typed",
     b" " * 995 + b"1234?\n", (), b"", b"S = {12 34 } \n"),
    ("a Windows-1252 script", "Résultat 42.\nRésultat !\n".encode("cp1252"), (), b"", b"42 \n"),
    ("a UTF-8 script", "Résultat 42.\nRésultat !\nF\n".encode(), (), b"",
     b"42 \n[1] " + b" " * 12 + "Résultat\t\t42.\n\n".encode()),
    ("a NUL ends only its own line", b"1 !\n2 !\0 3 !\n4 !\n", (), b"", b"1 \n2 \n4 \n"),
    ("a y with diaeresis is a character like any other",
     "Aÿ 8.\nÿ\nAÿ !\n".encode("cp1252"), (), b"", b"8 \n"),
]


class CommandLine(SessionCase):
    def zabo(self, args, stdin=b""):
        return run_zabo(stdin, args, cwd=self.dir)

    def test_scripts_run_their_lines_without_banner_or_prompt(self):
        for what, script, args, stdin, stdout in SCRIPTS:
            with self.subTest(what):
                self.write("prog.zb", script)
                done = self.zabo(["prog.zb", *args], stdin)
                # A billion instructions may take more than 12 s on a slow or instrumented
                # build; the run-time report then rightly follows the guard's message.
                self.assertEqual(re.sub(rb"-- Temps : \d+ sec\.\n", b"", done.stdout), stdout)
                self.assertEqual(done.returncode, 0)
                self.assertEqual(done.stderr, b"")

    def test_executable_script_with_its_interpreter_line(self):
        self.write("carre", b"#!/usr/bin/env zabo\n" + SQUARE + b"I Carre !\n")
        os.chmod(self.path("carre"), stat.S_IRWXU)
        env = dict(os.environ, PATH=os.path.dirname(ZABO) + os.pathsep + os.environ["PATH"])
        done = subprocess.run(["./carre"], input=b"12\n", stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, cwd=self.dir, env=env, timeout=60)
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, b"I: 144 \n", b""))

    def test_dash_reads_the_script_from_standard_input(self):
        done = self.zabo(["-"], SQUARE + b"7 Carre !\n")
        self.assertEqual((done.returncode, done.stdout), (0, b"49 \n"))

    def test_e_lines_run_in_order_then_the_file(self):
        self.write("prog.zb", b"Carre !\n")
        cases = [
            ("twice", ["-e", "2 3 + !", "-e", "?"], b"5 \nS = {5 } \n"),
            ("before the file", ["-e", "Carre =*.", "-e", "6", "prog.zb"], b"36 \n"),
            ("a quit in the first ends there", ["-e", "1 ! Q", "-e", "2 !"], b"1 "),
        ]
        for what, args, stdout in cases:
            with self.subTest(what):
                done = self.zabo(args, b"9 !\n")
                self.assertEqual((done.returncode, done.stdout, done.stderr), (0, stdout, b""))

    def test_i_goes_on_with_the_session_keeping_the_machine(self):
        cases = [
            ("banner and prompt", ["-e", "Ab 7.", "-e", "1", "-i"], BANNER + P + b"7 1 \n" + P),
            ("-q leaves the banner out", ["-q", "-e", "Ab 7.", "-e", "1", "-i"],
             P + b"7 1 \n" + P),
        ]
        for what, args, stdout in cases:
            with self.subTest(what):
                done = self.zabo(args, b"Ab ! # !\n")
                self.assertEqual((done.returncode, done.stdout), (0, stdout))
        self.write("lib.zb", b"Ab 8.\n")
        done = self.zabo(["-i", "lib.zb"], b"Ab !\n")
        self.assertEqual(done.stdout, BANNER + P + b"8 \n" + P)

    def test_q_alone_is_the_session_without_banner(self):
        done = self.zabo(["-q"], b"2 !\n")
        self.assertEqual((done.returncode, done.stdout), (0, P + b"2 \n" + P))

    def test_wrong_command_lines_end_with_status_2(self):
        cases = [
            (["-x"], b"zabo: option inconnue : -x\n" + USAGE),
            (["--bogus"], b"zabo: option inconnue : --bogus\n" + USAGE),
            (["-e"], b"zabo: l'option -e demande un argument\n" + USAGE),
            (["-q", "absent.zb"], b"zabo: impossible de lire absent.zb : fichier introuvable\n"),
            (["-e", "1 !", "."], b"zabo: impossible de lire . : c'est un repertoire\n"),
        ]
        for args, message in cases:
            with self.subTest(args):
                done = self.zabo(args, b"1 !\n")
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, b"")
                self.assertTrue(done.stderr.startswith(message), done.stderr)

    def test_a_script_that_cannot_be_read_whole_runs_nothing_and_ends_with_status_2(self):
        self.write("big.zb", b"1 !\n" * 1_300_000)
        cases = [
            # (script, how standard input is given, message on standard error)
            ("big.zb", None, b"Fichier big.zb trop grand..\n"),
            ("/dev/zero", None, b"Fichier /dev/zero trop grand..\n"),
            ("-", "closed", b"** Erreur de lecture : -\n"),
            ("/proc/self/mem", None, b"** Erreur de lecture : /proc/self/mem\n"),
        ]
        for script, stdin, message in cases:
            with self.subTest(script):
                closed = (lambda: os.close(0)) if stdin == "closed" else None
                done = subprocess.run([ZABO, "-e", "1 !", script], stdin=subprocess.DEVNULL,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      cwd=self.dir, timeout=60, preexec_fn=closed)
                self.assertEqual((done.returncode, done.stdout, done.stderr), (2, b"", message))

    def test_help_and_version(self):
        for args in (["-h"], ["--help"]):
            done = self.zabo(args)
            self.assertEqual(done.returncode, 0)
            for needed in (USAGE, b"-e LIGNE", b"-i ", b"-q ", b"man zabo"):
                self.assertIn(needed, done.stdout)
        for args in (["-V"], ["--version"]):
            self.assertEqual(self.zabo(args).stdout, b"ZABO++ 1.0.10\n")

    def test_ctrl_c_stops_a_script_with_status_130(self):
        # The question of I is shown before the read waits: the script is running by then.
        self.write("prog.zb", b"I !\n" + b"1(1+)\n" * 5 + b"8 !\n")
        proc = subprocess.Popen([ZABO, "prog.zb"], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=self.dir)
        self.assertEqual(proc.stdout.read(3), b"I: ")
        proc.stdin.write(b"5\n")
        proc.stdin.flush()
        proc.send_signal(signal.SIGINT)
        out, err = proc.communicate(timeout=120)
        self.assertEqual(proc.returncode, 130)
        self.assertIn(b"Arret de la machine ...\n", out)
        self.assertNotIn(b"8 \n", out)
        self.assertEqual(err, b"")

    def test_ctrl_c_while_a_script_waits_for_an_answer_ends_it(self):
        self.write("prog.zb", b"I !\n8 !\n")
        proc = subprocess.Popen([ZABO, "prog.zb"], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=self.dir)
        self.addCleanup(proc.stdin.close)
        self.assertEqual(proc.stdout.read(3), b"I: ")
        # Standard input stays open: only the interrupt can end the wait.
        proc.send_signal(signal.SIGINT)
        self.assertEqual(proc.wait(timeout=60), 130)
        out = proc.stdout.read()
        self.assertTrue(out.startswith(b"Arret de la machine ...\n"), out)
        self.assertNotIn(b"8 \n", out)

    def test_ctrl_c_while_the_prompt_waits_leaves_the_next_line_whole(self):
        proc = subprocess.Popen([ZABO, "-q"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, cwd=self.dir)
        # The prompt is written out before the read waits.
        self.assertEqual(proc.stdout.read(3), b":- ")
        proc.send_signal(signal.SIGINT)
        message = b"Arret de la machine ...\n"
        self.assertEqual(proc.stdout.read(len(message)), message)
        out, err = proc.communicate(b"5 ! 4 !\n", timeout=60)
        self.assertEqual((proc.returncode, out, err), (0, b"5 4 \n:- ", b""))


if __name__ == "__main__":
    unittest.main()
