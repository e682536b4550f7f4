#!/usr/bin/env python3
"""Counts adjacent instruction pairs in ZABO++ programs that were not written for the bench.

The corpus: the phrase bodies of the standard library (data/zalib.txt), the examples of the
help file (data/zahelp.txt, the parts between single quotes), the standard inputs of the
end-to-end tests (tests/e2e/*.py, taken from the test sources) and the fuzz corpora
(tests/fuzz/corpus/*). Each text is read as the machine reads it: definitions are taken out as
the library parser takes them (their bodies counted as texts of their own), strings, blanks,
ignored bytes and unknown names are passed over, a run of digits is one literal, a known name is
one call. The counts are static: each place in a text counts once, however often it runs.

Pairs are printed ranked, with a column per source, then the pairs of the kinds a fusion could
take: a literal and the binary operator after it, an operator or literal and the return after
it, a stack shuffle and the operator after it, and the calls of phrases with a short body.

Standard library only. Usage: python3 bench/count_pairs.py [--top N]
"""

from __future__ import annotations

import argparse
import ast
import collections
import re
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
SOURCES = ("zalib", "help", "e2e", "fuzz")
HAND_WRITTEN = ("zalib", "help", "e2e")

SECTION = 0xF5
BLANKS = b" \t\n\v\f\r"
# Every single-character instruction ('|' is X); all other bytes are ignored by the machine.
INSTRUCTIONS = set(b"()@$Q^!#%*+-/:<=>?CDFINORTX|\\HLPS.") | {SECTION}
OPERATORS = set("+-*/%")
SHUFFLES = set("=#<>X")


def is_capital(c: int) -> bool:
    return 0x41 <= c <= 0x5A


def is_small(c: int) -> bool:
    return 0x61 <= c <= 0x7A or 0x82 <= c <= 0x97


def is_letter(c: int) -> bool:
    return is_capital(c) or is_small(c)


def name_at(text: bytes, i: int) -> int:
    """The end of the phrase name that starts at i, or i when none does."""
    if i + 1 < len(text) and is_capital(text[i]) and is_small(text[i + 1]):
        j = i + 2
        while j < len(text) and j - i < 64 and is_letter(text[j]):
            j += 1
        return j
    return i


def skip_string(text: bytes, i: int) -> int:
    """Past the string that opens at i."""
    close = text.find(b'"', i + 1)
    return len(text) if close < 0 else close + 1


def skip_blanks_and_string(text: bytes, i: int) -> int:
    """Past the blanks at i and a string right after them, as the parser passes them between
    definitions and between the parts of a body."""
    while i < len(text) and text[i] in BLANKS:
        i += 1
    if i < len(text) and text[i] == 0x22:
        i = skip_string(text, i)
    return i


def parse_definitions(text: bytes) -> tuple[list[tuple[str, bytes]], int]:
    """The definitions of a text, as the library parser finds them (name, body with its '.'),
    and where the parse stopped: at a section mark, or at the end of the text."""
    defs = []
    i, n = 0, len(text)
    while True:
        i = skip_blanks_and_string(text, i)
        if i >= n or text[i] == SECTION:
            return defs, i
        end = name_at(text, i)
        if end == i:
            i += 1
            continue
        name, j = text[i:end].decode("latin-1"), end
        while True:
            j = skip_blanks_and_string(text, j)
            if j >= n or text[j] == SECTION:
                return defs, j
            if text[j] == 0x2E:  # '.'
                break
            if text[j] == 0x28:  # '(': the group is passed whole
                depth = 0
                while j < n:
                    depth += {0x28: 1, 0x29: -1}.get(text[j], 0)
                    if depth == 0:
                        break
                    j += 1
                if j >= n:
                    return defs, n
            j += 1
        defs.append((name, text[end:j + 1].lstrip(BLANKS)))
        i = j + 2  # the byte after the '.' is passed over unseen


def tokens(text: bytes, known: set[str]) -> list[str]:
    """The instructions of a text in order: 'n' for a literal, 'call:Name' for a known name,
    the byte itself for a single-character instruction ('X' for '|', '§' for the mark)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == 0:
            break
        if c in BLANKS:
            i += 1
        elif c == 0x22:
            i = skip_string(text, i)
        elif c == 0x26:  # '&Name' pushes a number and counts nothing
            i += 1
            while i < n and text[i] in BLANKS:
                i += 1
            i = max(name_at(text, i), i)
        elif name_at(text, i) > i:
            end = name_at(text, i)
            name = text[i:end].decode("latin-1")
            if name in known:
                out.append("call:" + name)
            i = end
        elif 0x30 <= c <= 0x39:
            while i < n and 0x30 <= text[i] <= 0x39:
                i += 1
            out.append("n")
        else:
            if c in INSTRUCTIONS:
                out.append("§" if c == SECTION else "X" if c == 0x7C else chr(c))
            i += 1
    return out


class Counts:
    def __init__(self) -> None:
        self.pairs = collections.Counter()     # (a, b) -> count, per source below
        self.by_source = collections.defaultdict(collections.Counter)
        self.triples = collections.Counter()
        self.literal_ops = collections.Counter()  # "1-" etc.: the literal's own digits
        self.instructions = collections.Counter()
        self.short_calls = collections.Counter()  # body -> calls
        self.calls = collections.Counter()        # source -> calls
        self.texts = collections.Counter()

    def add_text(self, source: str, text: bytes, known: dict[str, bytes]) -> None:
        toks = tokens(text, set(known))
        if not toks:
            return
        self.texts[source] += 1
        self.instructions[source] += len(toks)
        klass = [("call" if t.startswith("call:") else t) for t in toks]
        for a, b in zip(klass, klass[1:]):
            self.pairs[(a, b)] += 1
            self.by_source[source][(a, b)] += 1
        for a, b, c in zip(klass, klass[1:], klass[2:]):
            self.triples[(a, b, c)] += 1
        for m in re.finditer(rb"(\d+)\s*([-+*/%])", text):
            self.literal_ops[m.group(1).decode() + m.group(2).decode()] += 1
        for t in toks:
            if t.startswith("call:"):
                self.calls[source] += 1
                body = known[t[5:]]
                inner = tokens(body, set(known))
                if inner and inner[-1] == "." and len(inner) <= 4:
                    self.short_calls[body.decode("latin-1").strip()] += 1


def run_unit(counts: Counts, source: str, lines: list[bytes], library: dict[str, bytes],
             whole: bool) -> None:
    """A session of typed lines (or, when whole, one library text): definitions are stored as
    they come, so later lines call them; the library's phrases are known from the start."""
    known = dict(library)
    texts = [b"\n".join(lines)] if whole else lines
    for line in texts:
        defs, stop = parse_definitions(line)
        for name, body in defs:
            known[name] = body
            counts.add_text(source, body, known)
        if defs and stop >= len(line):
            continue  # a line of definitions only runs nothing
        counts.add_text(source, line[stop:] if defs or whole else line, known)


def zalib() -> dict[str, bytes]:
    phrases = {}
    for line in (REPO / "data" / "zalib.txt").read_bytes().splitlines():
        fields = line.split(b"\t")
        if len(fields) >= 2:
            phrases[fields[0].decode("latin-1")] = fields[1]
    return phrases


def help_examples() -> list[bytes]:
    """The parts of the help file between single quotes that hold more than one character."""
    text = (REPO / "data" / "zahelp.txt").read_bytes().replace(b"\xa7", bytes([SECTION]))
    found = []
    for m in re.finditer(rb"'([^'\n]{2,})'", text):
        example = m.group(1)
        if example.startswith(b":- "):
            example = example[3:]
        found.append(example)
    return found


def constant_bytes(node: ast.AST) -> bytes | None:
    """A bytes expression made of constants (concatenations and str.encode() included)."""
    if isinstance(node, ast.Constant) and isinstance(node.value, bytes):
        return node.value
    if isinstance(node, ast.Constant) and isinstance(node.value, str):
        return node.value.encode("utf-8")
    if (isinstance(node, ast.Call) and isinstance(node.func, ast.Attribute)
            and node.func.attr == "encode"):
        return constant_bytes(node.func.value)
    if isinstance(node, ast.BinOp) and isinstance(node.op, ast.Add):
        left, right = constant_bytes(node.left), constant_bytes(node.right)
        if left is not None and right is not None:
            return left + right
        return left or right
    if isinstance(node, ast.BinOp) and isinstance(node.op, ast.Mult):
        return constant_bytes(node.left)  # b" " * 997 and the like: once is enough
    return None


# Calls whose first argument is what zabo reads, in the end-to-end tests.
INPUT_CALLS = {"run_zabo", "zabo", "session", "run_as_user", "run_program", "write"}
# Lists of cases: the element that is the standard input (and the script, where there is one).
CASE_COLUMNS = {"CASES": (1,), "SCRIPTS": (1, 3)}


def e2e_inputs() -> list[bytes]:
    found = []
    for path in sorted((REPO / "tests" / "e2e").glob("test_*.py")):
        tree = ast.parse(path.read_text())
        for node in ast.walk(tree):
            if isinstance(node, ast.Call):
                name = getattr(node.func, "attr", getattr(node.func, "id", ""))
                if name in INPUT_CALLS and node.args:
                    found.append(constant_bytes(node.args[0]))
                for kw in node.keywords:
                    if kw.arg == "input":
                        found.append(constant_bytes(kw.value))
            elif isinstance(node, ast.Assign) and isinstance(node.value, ast.List):
                target = getattr(node.targets[0], "id", "")
                for case in node.value.elts:
                    if isinstance(case, ast.Tuple):
                        for col in CASE_COLUMNS.get(target, ()):
                            if col < len(case.elts):
                                found.append(constant_bytes(case.elts[col]))
    return [f for f in found if f]


def typed(text: bytes) -> list[bytes]:
    """Typed lines: the section sign arrives in UTF-8 or as the raw mark."""
    return text.replace("§".encode(), bytes([SECTION])).split(b"\n")


def count_corpus() -> Counts:
    counts = Counts()
    library = zalib()
    for name, body in library.items():
        counts.add_text("zalib", body, library)
    run_unit(counts, "help", help_examples(), library, whole=False)
    for text in e2e_inputs():
        run_unit(counts, "e2e", typed(text), library, whole=False)
    corpus = REPO / "tests" / "fuzz" / "corpus"
    for path in sorted(corpus.glob("*/*")):
        text = path.read_bytes()
        if path.parent.name == "library":
            # A library file: ANSI section sign; definitions, then the section.
            run_unit(counts, "fuzz", [text.replace(b"\xa7", bytes([SECTION]))], {}, whole=True)
        else:
            run_unit(counts, "fuzz", typed(text), library, whole=False)
    return counts


def literal(t: str) -> bool:
    return t == "n"


def pair_name(p: tuple[str, ...]) -> str:
    return " ".join(p)


def table(rows: list[tuple], headers: tuple[str, ...]) -> str:
    lines = ["| " + " | ".join(headers) + " |", "|" + "|".join("---" for _ in headers) + "|"]
    lines += ["| " + " | ".join(str(c) for c in r) + " |" for r in rows]
    return "\n".join(lines)


def pair_rows(counts: Counts, pairs: list[tuple[str, str]]) -> list[tuple]:
    return [(f"`{pair_name(p)}`", counts.pairs[p],
             *(counts.by_source[s][p] for s in SOURCES)) for p in pairs]


def report(counts: Counts, top: int) -> str:
    out = []
    total = sum(counts.pairs.values())
    out.append("Texts with instructions: " + ", ".join(
        f"{s} {counts.texts[s]}" for s in SOURCES) + "; instructions: " + ", ".join(
        f"{s} {counts.instructions[s]}" for s in SOURCES) + f"; pairs in all: {total}.")
    out.append("`n` is a literal, `call` a call of a known phrase, `.` the return.\n")
    headers = ("pair", "all", *SOURCES)
    out.append(f"Top {top} pairs:\n")
    out.append(table(pair_rows(counts, [p for p, _ in counts.pairs.most_common(top)]), headers))
    # The fuzz corpora are mostly mutations of a few seeds, and outweigh the rest: the pairs of
    # the hand-written sources alone, ranked on their own.
    hand = collections.Counter()
    for source in HAND_WRITTEN:
        hand.update(counts.by_source[source])
    out.append(f"\nTop {top // 2} pairs of the hand-written sources ("
               + ", ".join(HAND_WRITTEN) + f"; {sum(hand.values())} pairs):\n")
    out.append(table(pair_rows(counts, [p for p, _ in hand.most_common(top // 2)]), headers))

    def kind(title: str, test) -> None:
        chosen = [p for p, _ in counts.pairs.most_common() if test(*p)]
        share = sum(counts.pairs[p] for p in chosen)
        out.append(f"\n{title} ({share} pairs, {100 * share / total:.1f}% of all):\n")
        out.append(table(pair_rows(counts, chosen[:12]), headers))

    kind("Literal, then a binary operator", lambda a, b: literal(a) and b in OPERATORS)
    out.append("\nThe literals with their operator: " + ", ".join(
        f"`{k}` {v}" for k, v in counts.literal_ops.most_common(12)) + ".")
    kind("Operator or literal, then the return",
         lambda a, b: b == "." and (literal(a) or a in OPERATORS or a in SHUFFLES))
    kind("Stack shuffle, then an operator", lambda a, b: a in SHUFFLES and b in OPERATORS)
    kind("Stack shuffle, then a stack shuffle", lambda a, b: a in SHUFFLES and b in SHUFFLES)
    calls = sum(counts.calls.values())
    short = sum(counts.short_calls.values())
    out.append(f"\nCalls of known phrases: {calls} (" + ", ".join(
        f"{s} {counts.calls[s]}" for s in SOURCES) + f"); of them {short} call a phrase whose "
        "body is at most three instructions and its return:\n")
    out.append(table([(f"`{b}`", c) for b, c in counts.short_calls.most_common(12)],
                     ("body", "calls")))
    out.append(f"\nTop {top // 2} triples:\n")
    out.append(table([(f"`{pair_name(t)}`", c) for t, c in counts.triples.most_common(top // 2)],
                     ("triple", "all")))
    return "\n".join(out)


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--top", type=int, default=30, help="pairs in the ranked list (default 30)")
    args = ap.parse_args()
    print(report(count_corpus(), args.top))
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
