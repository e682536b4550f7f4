#!/usr/bin/env python3
"""Where the machine instructions of one pass of a workload's loop go, block by block.

Runs a workload (one of run_bench.py's) under callgrind at two sizes (run_bench.py's callgrind
sizes unless given), with the count of each machine instruction (--dump-instr=yes), takes the
difference of the two runs instruction by instruction, divides it by the difference of the
sizes (passes of the loop, for most workloads), and prints the straight runs of
machine_run's code that the loop executes: their address, the source line of their first
instruction, their length, how often they run per pass and their instructions. Start-up and
definitions drop out with the difference, so the total is the cost of one pass.

Needs a build with debug information and the Release optimisation, such as

    cmake -S . -B build-prof -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g \\
          -DZABO_TESTS=OFF && cmake --build build-prof --target zabo

and valgrind and objdump (binutils). Standard library only.

Usage: python3 bench/callgrind_blocks.py build-prof/zabo calls_inc [--sizes 100000 200000]
"""

from __future__ import annotations

import argparse
import collections
import re
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import run_bench  # noqa: E402  (the workloads' texts)

FUNCTION = "zabo::machine_run(zabo::Context&"


def instruction_counts(out_file: Path) -> collections.Counter:
    """Ir of every instruction of machine_run itself (its callees' costs left out)."""
    counts = collections.Counter()
    names, current = {}, ""
    address = line = 0
    after_calls = False
    for raw in out_file.read_text().splitlines():
        m = re.match(r"^(c?fn)=\((\d+)\)(?: (.*))?$", raw)
        if m:
            if m.group(3):
                names[m.group(2)] = m.group(3)
            if m.group(1) == "fn":
                current = names[m.group(2)]
            continue
        if raw.startswith("calls="):
            after_calls = True  # the next line is the callee's inclusive cost
            continue
        if not raw or raw[0] not in "0123456789+-*":
            continue
        fields = raw.split()
        address = position(fields[0], address)
        line = position(fields[1], line)
        if after_calls:
            after_calls = False
            continue
        if current.startswith(FUNCTION) and len(fields) > 2:
            counts[address] += int(fields[2])
    return counts


def position(field: str, previous: int) -> int:
    """callgrind's compressed positions: absolute, +n / -n relative, * the same."""
    if field == "*":
        return previous
    if field[0] in "+-":
        magnitude = int(field[1:], 0)
        return previous + magnitude if field[0] == "+" else previous - magnitude
    return int(field, 0)


def disassembly(binary: Path) -> list[tuple[int, str, str, str]]:
    """machine_run's instructions: address, mnemonic, operands, source line."""
    text = subprocess.run(["objdump", "-d", "-l", "--no-show-raw-insn", "-C", str(binary)],
                          capture_output=True, text=True, check=True).stdout
    rows, inside, source = [], False, ""
    for line in text.splitlines():
        if re.match(r"^[0-9a-f]+ <", line):
            inside = FUNCTION in line
            continue
        if not inside:
            continue
        m = re.match(r"^\s+([0-9a-f]+):\s+(\S+)\s*(.*)$", line)
        if m:
            rows.append((int(m.group(1), 16), m.group(2), m.group(3), source))
        elif line.startswith("/"):
            source = line.rsplit("/", 1)[-1]
    return rows


def run_callgrind(zabo: Path, program: str, tmp: Path, tag: str) -> collections.Counter:
    src, out = tmp / f"{tag}.zabo", tmp / f"{tag}.out"
    src.write_text(program)
    with open(src, "rb") as stdin:
        subprocess.run(["valgrind", "--tool=callgrind", "--dump-instr=yes",
                        f"--callgrind-out-file={out}", str(zabo)], stdin=stdin,
                       capture_output=True, check=True)
    return instruction_counts(out)


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("zabo", type=Path, help="a Release build with debug information")
    ap.add_argument("workload", help="a workload of run_bench.py with a callgrind program")
    ap.add_argument("--sizes", type=int, nargs=2, metavar=("SMALL", "LARGE"),
                    help="the two sizes (default: run_bench.py's callgrind sizes)")
    ap.add_argument("--min", type=float, default=0.5,
                    help="leave out instructions run fewer times than this per pass")
    args = ap.parse_args()
    make = run_bench.CALLGRIND_PROGRAMS.get(args.workload)
    if make is None:
        print("workloads:", " ".join(run_bench.CALLGRIND_PROGRAMS))
        return 2
    low, high = args.sizes or run_bench.CALLGRIND_SIZES[args.workload]
    n = high - low
    with tempfile.TemporaryDirectory() as tmp:
        small = run_callgrind(args.zabo, make(low), Path(tmp), "small")
        large = run_callgrind(args.zabo, make(high), Path(tmp), "large")
    per_pass = {a: (large[a] - small[a]) / n for a in large}
    blocks = []
    follows = False  # the instruction before this one was kept: a block may go on
    for address, mnemonic, operands, source in disassembly(args.zabo):
        runs = per_pass.get(address, 0)
        if runs < args.min:
            follows = False
            continue
        last = blocks[-1] if blocks else None
        if follows and not last["ended"] and abs(last["runs"] - runs) < 0.01:
            block = last
        else:
            block = {"start": address, "source": source, "runs": runs, "ops": [],
                     "ended": False}
            blocks.append(block)
        block["ops"].append(mnemonic)
        block["ended"] = mnemonic.startswith("jmp") or mnemonic.startswith("ret")
        follows = True
    total = 0.0
    for b in blocks:
        cost = len(b["ops"]) * b["runs"]
        total += cost
        print(f"{b['start']:6x}  {b['source']:<28} {len(b['ops']):3} x {b['runs']:5.2f} = "
              f"{cost:6.1f}  {' '.join(b['ops'])}")
    print(f"machine_run's own instructions per unit of size: {total:.1f} "
          f"(sizes {low} and {high})")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
