"""Files are Windows-1252 on disk and code page 850 in the machine: every byte from 0x80 up,
through a program file loaded with P and through a saved library, against python's codecs."""

import os
import tempfile
import unittest

from zabo_run import ZABO, run_zabo
HIGH = bytes(range(0x80, 0x100))


def ansi_char(byte):
    """What Windows reads for a byte of code page 1252; its five unassigned bytes are the C1
    controls of the same number."""
    try:
        return bytes([byte]).decode("cp1252")
    except UnicodeDecodeError:
        return chr(byte)


def in_cp850(char):
    try:
        char.encode("cp850")
        return char
    except UnicodeEncodeError:
        return "?"


def in_cp1252(char):
    """What a saved library holds for a character: '?' when the ANSI page lacks it, and for
    the two bytes that no library can carry: 0xFF, which would end the file where it is read,
    and the section sign 0xA7, where the load would start running the file."""
    try:
        byte = char.encode("cp1252")
    except UnicodeEncodeError:
        return b"?"
    return b"?" if byte in (b"\xff", b"\xa7") else byte


class CodePages(unittest.TestCase):
    def test_program_file_bytes_arrive_in_code_page_850(self):
        with tempfile.TemporaryDirectory() as cwd:
            text = b'"' + HIGH[:-1] + b'"'  # 0xFF would end the file
            with open(os.path.join(cwd, "octets.txt"), "wb") as f:
                f.write(text)
            result = run_zabo(b"P\noctets\n", cwd=cwd)
        shown = '"' + "".join(in_cp850(ansi_char(b)) for b in HIGH[:-1]) + '"'
        self.assertIn(("\n" + shown + "\n\n").encode("utf-8"), result.stdout)
        self.assertEqual(result.returncode, 0)

    def test_saved_library_is_written_in_windows_1252(self):
        machine_chars = bytes(HIGH).decode("cp850")
        typed = 'Tout "' + machine_chars + '" .\nS\nout\n'
        with tempfile.TemporaryDirectory() as cwd:
            result = run_zabo(typed.encode("utf-8"), cwd=cwd)
            with open(os.path.join(cwd, "out.txt"), "rb") as f:
                saved = f.read()
        body = b'"' + b"".join(in_cp1252(c) for c in machine_chars) + b'" .'
        self.assertEqual(saved, b"Tout\t" + body + b"\t\n")
        self.assertEqual(result.returncode, 0)


if __name__ == "__main__":
    unittest.main()
