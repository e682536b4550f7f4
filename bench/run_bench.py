#!/usr/bin/env python3
"""ZABO++ benchmark suite: builds a Release interpreter and times it against peer interpreters.

Every workload is a ZABO++ program fed on standard input (bench/workloads/NAME.zabo) with the
same algorithm beside it for the peers: gforth-fast (NAME.fs), python3 (NAME.py), dc
(NAME.dc), lua5.4 and luajit -joff (NAME.lua). Each program runs several times, the programs of
a workload taking turns, and the table gives the median wall time, the ratio zabo/peer, zabo's
nanoseconds per instruction (the count comes from the machine itself) and the peak resident size
of each run. Workloads written from the standard library and loops of ordinary shapes are
written at each run, with their Forth and Lua peers; every program's output is checked against
the expected result and against zabo's.

Standard library only; installs nothing.
"""

from __future__ import annotations

import argparse
import json
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, field
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
WORKLOADS = REPO / "bench" / "workloads"
# The calls workloads differ only in the phrase they call: they are written here at each run.
GENERATED = REPO / "build-release" / "bench-workloads"

# How to get a peer that is not installed (Debian package names).
PEER_PACKAGES = {"gforth-fast": "apt-get install gforth", "dc": "apt-get install dc",
                 "python3": "apt-get install python3", "lua5.4": "apt-get install lua5.4",
                 "luajit -joff": "apt-get install luajit"}
# A peer named with its options: the command, then the options (LuaJIT's interpreter alone,
# its compiler switched off).
PEER_COMMANDS = {"luajit -joff": ["luajit", "-joff"]}
DEFAULT_PEERS = ["gforth-fast", "python3", "dc", "lua5.4", "luajit -joff"]
SLOW_PEERS = {"python3", "dc"}
TIME = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None

# Instructions a zabo line runs after its `O`: the `!` that prints the count and the end of
# the text (the NUL is counted as an instruction). Every O-terminated workload ends in `O!`.
AFTER_O = 2


@dataclass
class Workload:
    name: str
    zabo: str                      # file under bench/workloads fed to zabo on stdin
    peers: dict[str, str]          # peer name -> file under bench/workloads
    expected: list[str]            # the tokens the algorithm prints (zabo: without its count)
    about: str
    count_from: str = "O"          # "O": the line ends in O!; "guard": the guard message


def fib_naive(n: int) -> int:
    """The workloads' fib: n itself when n <= 2 (computed here iteratively)."""
    if n <= 2:
        return n
    a, b = 1, 2
    for _ in range(n - 2):
        a, b = b, a + b
    return b


def guard_final_top() -> int:
    """The top of S when the guard stops 1(1+): literal and `(` count 2, then 3 per pass; the
    guard trips after the first step that takes the count above 10^9 (a step ends at `+`)."""
    passes = 0
    count = 2
    while count <= 1_000_000_000:
        passes += 1
        count += 2 if passes == 1 else 3
    return 1 + passes


def phrase_names() -> list[str]:
    """The 100 phrase names of the calls workloads, in order of definition: Phaa .. Phvd."""
    return ["Ph" + chr(ord("a") + i % 26) + chr(ord("a") + i // 26) for i in range(100)]


def write_calls_workloads() -> None:
    """calls_first and calls_last for zabo, gforth and python3: 100 phrases that subtract 1,
    and a loop that calls the first or the last of them 20000000 times."""
    GENERATED.mkdir(parents=True, exist_ok=True)
    names = phrase_names()
    for which, called in (("first", names[0]), ("last", names[-1])):
        about = f"the {which} one defined ({called.lower()})"
        zabo = "".join(f"{n} 1-.\n" for n in names) + f"20000000({called})!O!\n"
        forth = (f"\\ calls: 100 words that subtract 1; a loop calls {about} while the top is "
                 "above 0\n" + "".join(f": {n.lower()} ( n -- n-1 ) 1- ;\n" for n in names) +
                 f": calls ( n -- n' ) begin dup 0> while {called.lower()} repeat ;\n"
                 "20000000 calls . cr bye\n")
        python = (f"# calls: 100 functions that subtract 1; a loop calls {about} while n is "
                  "above 0\n\n\n" +
                  "".join(f"def {n.lower()}(n):\n    return n - 1\n\n\n" for n in names) +
                  f"def calls(n):\n    while n > 0:\n        n = {called.lower()}(n)\n"
                  "    return n\n\n\nprint(calls(20000000))\n")
        for ext, text in (("zabo", zabo), ("fs", forth), ("py", python)):
            (GENERATED / f"calls_{which}.{ext}").write_text(text)
    # The calls loop: each pass pushes 0, calls the last phrase, drops its result and counts
    # down; the Forth loop has the same shape.
    forth = ("\\ calls loop: 100 words that subtract 1; a loop pushes 0, calls the last one, "
             "drops its result and counts down\n" +
             "".join(f": {n.lower()} ( n -- n-1 ) 1- ;\n" for n in names) +
             f": calls ( n -- n' ) begin dup 0> while 0 {names[-1].lower()} drop 1- repeat ;\n"
             "20000000 calls . cr bye\n")
    (GENERATED / "calls_loop.zabo").write_text(calls_loop_zabo(20000000))
    (GENERATED / "calls_loop.fs").write_text(forth)


def calls_loop_zabo(passes: int) -> str:
    names = phrase_names()
    return "".join(f"{n} 1-.\n" for n in names) + f"{passes}(0{names[-1]} X1-)!O!\n"


def lua(w: str) -> dict[str, str]:
    """The Lua peers of a workload: one file, run by lua5.4 and by LuaJIT's interpreter. The
    files keep to what both read (Lua 5.1's syntax, no integer division) and print through
    %d, so that LuaJIT's doubles print as lua5.4's integers."""
    return {"lua5.4": f"{w}.lua", "luajit -joff": f"{w}.lua"}


def write_calls_lua() -> None:
    """The calls workloads for lua5.4 and luajit: 100 local functions that subtract 1 and the
    same loops as the Forth words."""
    names = [n.lower() for n in phrase_names()]
    defs = "".join(f"local function {n}(n)\n  return n - 1\nend\n" for n in names)
    loops = {
        "first": f"  while n > 0 do\n    n = {names[0]}(n)\n  end\n",
        "last": f"  while n > 0 do\n    n = {names[-1]}(n)\n  end\n",
        "loop": f"  while n > 0 do\n    local _ = {names[-1]}(0)\n    n = n - 1\n  end\n",
    }
    for which, loop in loops.items():
        text = (f"-- calls_{which}: 100 functions that subtract 1 and the loop of "
                f"calls_{which}.fs\n" + defs + "local function calls(n)\n" + loop
                + "  return n\nend\n\nprint(string.format(\"%d\", calls(20000000)))\n")
        (GENERATED / f"calls_{which}.lua").write_text(text)


# Workloads written from the standard library (data/zalib.txt: its phrases, defined as the
# library defines them) and loops of ordinary shapes that no fusion was made for, each with a
# Forth word and a Lua function of the same algorithm. They are written into GENERATED at each
# run, so that the phrases follow the library. Every line ends in O!, after the result.
ZALIB = REPO / "data" / "zalib.txt"


def zalib_definitions(names: list[str]) -> str:
    """The definitions of these phrases, body for body as data/zalib.txt has them."""
    bodies = {}
    for line in ZALIB.read_bytes().decode("latin-1").splitlines():
        fields = line.split("\t")
        if len(fields) >= 2:
            bodies[fields[0]] = fields[1]
    return "".join(f"{name} {bodies[name]}\n" for name in names)


@dataclass
class Shape:
    """A workload written here: the ZABO++ text for n passes, the Forth and Lua programs for n,
    the result for n, the n timed and the two n counted under callgrind."""
    name: str
    about: str
    zabo: object          # n -> the whole ZABO++ input
    forth: object         # n -> the gforth-fast program
    lua: object           # n -> the Lua program
    result: object        # n -> the printed result
    timed: int
    callgrind: tuple[int, int]


def gcd(a: int, b: int) -> int:
    while b:
        a, b = b, a % b
    return abs(a)


def collatz_total(n: int) -> int:
    """Steps of x -> (3x+1)/2 (x odd), x/2 (x even) down to 1, summed over 1..n."""
    steps = {1: 0}
    total = 0
    for start in range(1, n + 1):
        path, x = [], start
        while x not in steps:
            path.append(x)
            x = (3 * x + 1) // 2 if x % 2 else x // 2
        k = steps[x]
        for y in reversed(path):
            k += 1
            steps[y] = k
        total += steps[start]
    return total


def digit_total(n: int) -> int:
    """The digits of 1..n, summed."""
    sums = [0] * (n + 1)
    for i in range(1, n + 1):
        sums[i] = sums[i // 10] + i % 10
    return sum(sums)


def periodic_sum(n: int, period: int, f) -> int:
    """f(i % period) summed over i = 1..n."""
    whole, rest = divmod(n, period)
    one = sum(f(r) for r in range(period))
    return whole * one + sum(f(i % period) for i in range(1, rest + 1))


def forth_program(comment: str, words: str, call: str) -> str:
    return f"\\ {comment}\n{words}{call} . cr bye\n"


def lua_program(comment: str, functions: str, call: str) -> str:
    return f"-- {comment}\n{functions}\nprint(string.format(\"%d\", {call}))\n"


# The outer loops: n counts down on S while the sum lives under it (sum n: "#<+>" adds the
# value computed above n) or on M (">+<").
FORTH_SUM = ("0 swap begin dup 0> while {value} rot + swap 1- repeat drop ;\n")
LUA_SUM = ("local function run(n)\n  local sum = 0\n  while n > 0 do\n"
           "    sum = sum + {value}\n    n = n - 1\n  end\n  return sum\nend\n")


def shapes() -> list[Shape]:
    last = phrase_names()[:99] + ["Last"]
    return [
        Shape("calls_inc", "100 phrases, the last Last 1+.; a loop (0Last X1-) pushes 0, calls "
              "it, drops, counts down",
              lambda n: "".join(f"{p} 1-.\n" for p in last[:-1]) + f"Last 1+.\n{n}(0Last X1-)!O!\n",
              lambda n: forth_program(
                  "calls_inc: 99 words that subtract 1 and last, which adds 1; a loop pushes 0, "
                  "calls last, drops its result and counts down",
                  "".join(f": {p.lower()} 1- ;\n" for p in last[:-1]) + ": last 1+ ;\n"
                  ": calls ( n -- n' ) begin dup 0> while 0 last drop 1- repeat ;\n",
                  f"{n} calls"),
              lambda n: lua_program(
                  "calls_inc: the loop of calls_inc.fs",
                  "".join(f"local function {p.lower()}(n)\n  return n - 1\nend\n"
                          for p in last[:-1]) + "local function last(n)\n  return n + 1\nend\n"
                  "local function calls(n)\n  while n > 0 do\n    local _ = last(0)\n"
                  "    n = n - 1\n  end\n  return n\nend\n", f"calls({n})"),
              lambda n: 0, 30_000_000, (200_000, 400_000)),
        Shape("cubes", "Sq =*. and Cube =Sq*.; 0 n(=8%Cube#<+>1-)X sums (i mod 8)^3",
              lambda n: f"Sq =*.\nCube =Sq*.\n0 {n}(=8%Cube#<+>1-)X!O!\n",
              lambda n: forth_program(
                  "cubes: sum of (i mod 8)^3 for i = n down to 1, cube calling sq",
                  ": sq ( a -- a*a ) dup * ;\n: cube ( a -- a^3 ) dup sq * ;\n"
                  ": run ( n -- sum ) " + FORTH_SUM.format(value="dup 8 mod cube"), f"{n} run"),
              lambda n: lua_program(
                  "cubes: sum of (i mod 8)^3 for i = n down to 1, cube calling sq",
                  "local function sq(a)\n  return a * a\nend\n"
                  "local function cube(a)\n  return a * sq(a)\nend\n"
                  + LUA_SUM.format(value="cube(n % 8)"), f"run({n})"),
              lambda n: periodic_sum(n, 8, lambda r: r ** 3), 3_000_000, (100_000, 200_000)),
        Shape("lib_puissance", "the library's Puissance; 0 n(=8%5 Puissance#<+>1-)X sums "
              "(i mod 8)^5",
              lambda n: zalib_definitions(["Puissance"]) + f"0 {n}(=8%5 Puissance#<+>1-)X!O!\n",
              lambda n: forth_program(
                  "lib_puissance: sum of (i mod 8)^5, the power by repeated products",
                  ": puissance ( a b -- a^b ) 1 swap begin dup 0> while 1- >r over * r> repeat "
                  "drop nip ;\n: run ( n -- sum ) "
                  + FORTH_SUM.format(value="dup 8 mod 5 puissance"), f"{n} run"),
              lambda n: lua_program(
                  "lib_puissance: sum of (i mod 8)^5, the power by repeated products",
                  "local function puissance(a, b)\n  local r = 1\n  while b > 0 do\n"
                  "    b = b - 1\n    r = r * a\n  end\n  return r\nend\n"
                  + LUA_SUM.format(value="puissance(n % 8, 5)"), f"run({n})"),
              lambda n: periodic_sum(n, 8, lambda r: r ** 5), 2_000_000, (40_000, 80_000)),
        Shape("lib_cube", "the library's Cube; 0< n(=1000%Cube>+<1-)X> sums (i mod 1000)^3 on M",
              lambda n: zalib_definitions(["Cube"]) + f"0< {n}(=1000%Cube>+<1-)X>!O!\n",
              lambda n: forth_program(
                  "lib_cube: sum of (i mod 1000)^3",
                  ": cube ( a -- a^3 ) dup dup * * ;\n: run ( n -- sum ) "
                  + FORTH_SUM.format(value="dup 1000 mod cube"), f"{n} run"),
              lambda n: lua_program(
                  "lib_cube: sum of (i mod 1000)^3",
                  "local function cube(a)\n  return a * a * a\nend\n"
                  + LUA_SUM.format(value="cube(n % 1000)"), f"run({n})"),
              lambda n: periodic_sum(n, 1000, lambda r: r ** 3), 8_000_000, (200_000, 400_000)),
        Shape("lib_maximum", "the library's Maximum; 0 n(=10%5 Maximum#<+>1-)X sums "
              "max(i mod 10, 5)",
              lambda n: zalib_definitions(["Maximum"]) + f"0 {n}(=10%5 Maximum#<+>1-)X!O!\n",
              lambda n: forth_program(
                  "lib_maximum: sum of the larger of i mod 10 and 5",
                  ": maximum ( a b -- max ) 2dup < if nip else drop then ;\n"
                  ": run ( n -- sum ) " + FORTH_SUM.format(value="dup 10 mod 5 maximum"),
                  f"{n} run"),
              lambda n: lua_program(
                  "lib_maximum: sum of the larger of i mod 10 and 5",
                  "local function maximum(a, b)\n  if a < b then\n    return b\n  end\n"
                  "  return a\nend\n" + LUA_SUM.format(value="maximum(n % 10, 5)"),
                  f"run({n})"),
              lambda n: periodic_sum(n, 10, lambda r: max(r, 5)), 4_000_000, (100_000, 200_000)),
        Shape("lib_absolu", "the library's Absolu; 0< n(=7%3- Absolu>+<1-)X> sums "
              "|i mod 7 - 3| on M",
              lambda n: zalib_definitions(["Absolu"]) + f"0< {n}(=7%3- Absolu>+<1-)X>!O!\n",
              lambda n: forth_program(
                  "lib_absolu: sum of |i mod 7 - 3|",
                  ": absolu ( a -- |a| ) dup 0< if negate then ;\n"
                  ": run ( n -- sum ) " + FORTH_SUM.format(value="dup 7 mod 3 - absolu"),
                  f"{n} run"),
              lambda n: lua_program(
                  "lib_absolu: sum of |i mod 7 - 3|",
                  "local function absolu(a)\n  if a < 0 then\n    return -a\n  end\n"
                  "  return a\nend\n" + LUA_SUM.format(value="absolu(n % 7 - 3)"), f"run({n})"),
              lambda n: periodic_sum(n, 7, lambda r: abs(r - 3)), 6_000_000, (100_000, 200_000)),
        Shape("lib_pgcd", "the library's Pgcd and Absolu; 0 n(=360 Pgcd#<+>1-)X sums gcd(i, 360)",
              lambda n: zalib_definitions(["Absolu", "Pgcd"]) + f"0 {n}(=360 Pgcd#<+>1-)X!O!\n",
              lambda n: forth_program(
                  "lib_pgcd: sum of gcd(i, 360), Euclid's remainders",
                  ": pgcd ( a b -- g ) abs swap abs begin dup 0> while tuck mod repeat drop ;\n"
                  ": run ( n -- sum ) " + FORTH_SUM.format(value="dup 360 pgcd"), f"{n} run"),
              lambda n: lua_program(
                  "lib_pgcd: sum of gcd(i, 360), Euclid's remainders",
                  "local function absolu(a)\n  if a < 0 then\n    return -a\n  end\n"
                  "  return a\nend\n"
                  "local function pgcd(a, b)\n  local x, y = absolu(b), absolu(a)\n"
                  "  while y > 0 do\n    x, y = y, x % y\n  end\n  return x\nend\n"
                  + LUA_SUM.format(value="pgcd(n, 360)"), f"run({n})"),
              lambda n: sum(gcd(i, 360) for i in range(1, n + 1)), 2_000_000, (40_000, 80_000)),
        Shape("nested", "two nested loops counting on M: 0< n(=(>1+<1-)X1-)X> gives n(n+1)/2",
              lambda n: f"0< {n}(=(>1+<1-)X1-)X>!O!\n",
              lambda n: forth_program(
                  "nested: an inner loop of i passes for i = n down to 1, each adding 1",
                  ": nested ( n -- count ) 0 swap begin dup 0> while dup begin dup 0> while "
                  "rot 1+ -rot 1- repeat drop 1- repeat drop ;\n", f"{n} nested"),
              lambda n: lua_program(
                  "nested: an inner loop of i passes for i = n down to 1, each adding 1",
                  "local function nested(n)\n  local count = 0\n  while n > 0 do\n"
                  "    local j = n\n    while j > 0 do\n      count = count + 1\n"
                  "      j = j - 1\n    end\n    n = n - 1\n  end\n  return count\nend\n",
                  f"nested({n})"),
              lambda n: n * (n + 1) // 2, 6_000, (800, 1_100)),
        Shape("collatz", "Collatz steps x -> (3x+1)/2 or x/2 down to 1, summed over 1..n on M",
              lambda n: f"0< {n}(=1-(1+=2%(X3*1+0)X2/>1+<1-)X1-)X>!O!\n",
              lambda n: forth_program(
                  "collatz: steps of x -> (3x+1)/2 (x odd) or x/2 down to 1, summed over 1..n",
                  ": collatz ( n -- total ) 0 swap begin dup 0> while dup begin dup 1 > while "
                  "dup 2 mod if 3 * 1+ then 2 / rot 1+ -rot repeat drop 1- repeat drop ;\n",
                  f"{n} collatz"),
              lambda n: lua_program(
                  "collatz: steps of x -> (3x+1)/2 (x odd) or x/2 down to 1, summed over 1..n",
                  "local function collatz(n)\n  local total = 0\n  while n > 0 do\n"
                  "    local x = n\n    while x > 1 do\n      if x % 2 == 1 then\n"
                  "        x = 3 * x + 1\n      end\n      x = x / 2\n"
                  "      total = total + 1\n    end\n    n = n - 1\n  end\n  return total\nend\n",
                  f"collatz({n})"),
              collatz_total, 100_000, (3_000, 6_000)),
        Shape("digits", "the digits of 1..n summed on M: 0< n(=(=10%>+<10/)X1-)X>",
              lambda n: f"0< {n}(=(=10%>+<10/)X1-)X>!O!\n",
              lambda n: forth_program(
                  "digits: the digits of every number from n down to 1, summed",
                  ": digitsum ( m -- s ) 0 swap begin dup 0> while dup 10 mod rot + swap 10 / "
                  "repeat drop ;\n: run ( n -- total ) "
                  + FORTH_SUM.format(value="dup digitsum"), f"{n} run"),
              lambda n: lua_program(
                  "digits: the digits of every number from n down to 1, summed",
                  "local function digits(n)\n  local total = 0\n  while n > 0 do\n"
                  "    local m = n\n    while m > 0 do\n      local d = m % 10\n"
                  "      total = total + d\n      m = (m - d) / 10\n    end\n    n = n - 1\n"
                  "  end\n  return total\nend\n", f"digits({n})"),
              digit_total, 2_000_000, (50_000, 100_000)),
        # Written after the fusions of calls and short phrases, from library phrases no fusion
        # was made for, to see how the fusions carry over to loops the bench had not seen.
        Shape("lib_signe", "the library's Signe; 0 n(=5%1-Signe#<+>1-)X sums sign(i mod 5 - 1)",
              lambda n: zalib_definitions(["Signe"]) + f"0 {n}(=5%1-Signe#<+>1-)X!O!\n",
              lambda n: forth_program(
                  "lib_signe: sum of the sign of i mod 5 - 1",
                  ": signe ( a -- s ) dup 0> if drop 1 else 0< if -1 else 0 then then ;\n"
                  ": run ( n -- sum ) " + FORTH_SUM.format(value="dup 5 mod 1 - signe"),
                  f"{n} run"),
              lambda n: lua_program(
                  "lib_signe: sum of the sign of i mod 5 - 1",
                  "local function signe(a)\n  if a > 0 then\n    return 1\n  elseif a < 0 then\n"
                  "    return -1\n  end\n  return 0\nend\n"
                  + LUA_SUM.format(value="signe(n % 5 - 1)"), f"run({n})"),
              lambda n: periodic_sum(n, 5, lambda r: (r > 1) - (r < 1)), 4_000_000,
              (100_000, 200_000)),
        Shape("lib_factorielle", "the library's Factorielle; 0 n(=13%Factorielle#<+>1-)X sums "
              "(i mod 13)!",
              lambda n: zalib_definitions(["Factorielle"]) + f"0 {n}(=13%Factorielle#<+>1-)X!O!\n",
              lambda n: forth_program(
                  "lib_factorielle: sum of (i mod 13)!, by repeated products",
                  ": factorielle ( n -- n! ) 1 swap begin dup 0> while tuck * swap 1- repeat "
                  "drop ;\n: run ( n -- sum ) "
                  + FORTH_SUM.format(value="dup 13 mod factorielle"), f"{n} run"),
              lambda n: lua_program(
                  "lib_factorielle: sum of (i mod 13)!, by repeated products",
                  "local function factorielle(n)\n  local r = 1\n  while n > 0 do\n"
                  "    r = r * n\n    n = n - 1\n  end\n  return r\nend\n"
                  + LUA_SUM.format(value="factorielle(n % 13)"), f"run({n})"),
              lambda n: periodic_sum(n, 13, math.factorial), 2_000_000, (50_000, 100_000)),
        Shape("lib_moyenne_pair", "the library's Moyenne and Pair; 0 n(=7 Moyenne Pair#<+>1-)X "
              "counts the even (i+7)/2",
              lambda n: zalib_definitions(["Moyenne", "Pair"])
              + f"0 {n}(=7 Moyenne Pair#<+>1-)X!O!\n",
              lambda n: forth_program(
                  "lib_moyenne_pair: how many (i+7)/2 are even",
                  ": moyenne ( a b -- m ) + 2 / ;\n: pair ( a -- f ) 2 mod dup * 1 swap - ;\n"
                  ": run ( n -- sum ) " + FORTH_SUM.format(value="dup 7 moyenne pair"),
                  f"{n} run"),
              lambda n: lua_program(
                  "lib_moyenne_pair: how many (i+7)/2 are even",
                  "local function moyenne(a, b)\n  return math.floor((a + b) / 2)\nend\n"
                  "local function pair(a)\n  local r = a % 2\n  return 1 - r * r\nend\n"
                  + LUA_SUM.format(value="pair(moyenne(n, 7))"), f"run({n})"),
              lambda n: periodic_sum(n, 4, lambda r: 1 - (r + 7) // 2 % 2), 5_000_000,
              (100_000, 200_000)),
    ]


def write_shape_workloads() -> None:
    """Every workload written here, for zabo, gforth-fast and Lua, at its timed size."""
    GENERATED.mkdir(parents=True, exist_ok=True)
    for w in shapes():
        for ext, make in (("zabo", w.zabo), ("fs", w.forth), ("lua", w.lua)):
            (GENERATED / f"{w.name}.{ext}").write_text(make(w.timed))
    write_calls_lua()


def shape_workloads() -> list[Workload]:
    return [Workload(w.name, f"{w.name}.zabo", {"gforth-fast": f"{w.name}.fs", **lua(w.name)},
                     [str(w.result(w.timed))], w.about) for w in shapes()]


def workload_path(file: str) -> Path:
    """A workload's file: written for this run, or kept in bench/workloads."""
    generated = GENERATED / file
    return generated if generated.exists() else WORKLOADS / file


def all_workloads() -> list[Workload]:
    three = lambda w: {"gforth-fast": f"{w}.fs", "python3": f"{w}.py", "dc": f"{w}.dc",
                       **lua(w)}
    return [
        Workload("countdown", "countdown.zabo", three("countdown"), ["0"],
                 "100000000(1-): 3x10^8 instructions of loop"),
        Workload("fib", "fib.zabo", three("fib"), [str(fib_naive(30))],
                 "30 Fib! with the doubly recursive phrase Fib"),
        Workload("guard", "guard.zabo",
                 {"gforth-fast": "guard.fs", "python3": "guard.py", **lua("guard")},
                 [str(guard_final_top())],
                 "1(1+) until the endless-loop guard stops it", count_from="guard"),
        Workload("calls_first", "calls_first.zabo",
                 {"gforth-fast": "calls_first.fs", "python3": "calls_first.py",
                  **lua("calls_first")}, ["0"],
                 "100 phrases; a loop calls the first defined"),
        Workload("calls_last", "calls_last.zabo",
                 {"gforth-fast": "calls_last.fs", "python3": "calls_last.py",
                  **lua("calls_last")}, ["0"],
                 "100 phrases; a loop calls the last defined"),
        Workload("calls_loop", "calls_loop.zabo",
                 {"gforth-fast": "calls_loop.fs", **lua("calls_loop")}, ["0"],
                 "100 phrases; a loop (0Phvd X1-) pushes 0, calls the last, drops, counts down"),
        Workload("print", "print.zabo", three("print"),
                 [str(n) for n in range(1_000_000, 0, -1)],
                 "1000000(!1-) into a pipe"),
        Workload("text", "text.zabo", three("text"), ["ba"],
                 "10000001 swaps of two bytes of the text register with : and \\"),
    ] + shape_workloads()


@dataclass
class Result:
    program: str
    times: list[float] = field(default_factory=list)
    counts: list[int] = field(default_factory=list)
    problems: list[str] = field(default_factory=list)
    first_output: list[str] | None = None  # the tokens of its first run, for the cross-check


def run_once(argv: list[str], stdin_path: Path | None, timeout: float) -> tuple[float, int, str]:
    """Runs argv, reads and keeps its standard output; gives wall seconds, exit status and the
    output."""
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    with tempfile.TemporaryFile() as err:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, stdin=stdin, stdout=subprocess.PIPE, stderr=err,
                                cwd=WORKLOADS)
        killer = threading.Timer(timeout, proc.kill)
        killer.start()
        chunks = []
        while True:
            chunk = proc.stdout.read(1 << 20)
            if not chunk:
                break
            chunks.append(chunk)
        proc.wait()
        wall = time.perf_counter() - start
        killer.cancel()
        proc.stdout.close()
    if stdin_path:
        stdin.close()
    return wall, proc.returncode, b"".join(chunks).decode("latin-1")


def peak_rss(argv: list[str], stdin_path: Path | None, timeout: float) -> str:
    """Peak resident size in KiB of one run, measured by /usr/bin/time (a small process, so
    its fork does not lend the child this script's own size, as the rusage of a child forked
    from here would; its floor is about 1 MiB)."""
    if not TIME:
        return "n/a"
    with tempfile.NamedTemporaryFile("r") as report:
        run_once([TIME, "-f", "%M", "-o", report.name] + argv, stdin_path, timeout)
        text = report.read().strip().splitlines()
    return text[-1] if text and text[-1].isdigit() else "?"


def zabo_tokens(out: str, w: Workload) -> tuple[list[str] | None, int | None, str]:
    """The tokens zabo printed after its banner (prompts removed) and the instruction count of
    the timed line, read from the machine: O's value plus the instructions after the O, or the
    count that the endless-loop guard prints."""
    start = out.find(":- ")
    if start < 0:
        return None, None, "no prompt in the output"
    text = out[start:]
    count = None
    m = re.search(r"Boucle sans fin\.\.\.(-?\d+)", text)
    if m:
        text = text[:m.start()] + " " + text[m.end():]
        if w.count_from == "guard":
            count = int(m.group(1))
    elif w.count_from == "guard":
        return None, None, "no endless-loop guard message"
    tokens = [t for t in text.split() if t != ":-"]
    if w.count_from == "O":
        if not tokens or not re.fullmatch(r"-?\d+", tokens[-1]):
            return tokens, None, "no instruction count printed by O!"
        count = int(tokens.pop()) + AFTER_O
    return tokens, count, ""


def check(tokens: list[str] | None, expected: list[str]) -> str:
    if tokens is None:
        return "no output"
    if tokens == expected:
        return ""
    if len(expected) <= 5 and len(tokens) <= 5:
        return f"printed {' '.join(tokens) or '(nothing)'}, expected {' '.join(expected)}"
    first = next((i for i, (a, b) in enumerate(zip(tokens, expected)) if a != b),
                 min(len(tokens), len(expected)))
    return f"printed {len(tokens)} tokens, expected {len(expected)}; first difference at {first}"


def disagreements(results: dict[str, Result]) -> dict[str, str]:
    """Every program against the others: the programs whose first output differs from zabo's
    (beyond the check against the expected result, which would miss an expected value computed
    wrongly here)."""
    reference = results["zabo"].first_output
    found = {}
    for name, res in results.items():
        if name != "zabo" and res.first_output != reference:
            found[name] = "output differs from zabo's"
    return found


def fmt_time(s: float) -> str:
    return f"{s * 1000:.1f} ms" if s < 1 else f"{s:.3f} s"


def build(build_dir: Path) -> Path:
    cfg = ["cmake", "-S", str(REPO), "-B", str(build_dir), "-G", "Ninja",
           "-DCMAKE_BUILD_TYPE=Release", "-DZABO_TESTS=OFF", "-DZABO_BENCH=ON"]
    print("$", " ".join(cfg), flush=True)
    subprocess.run(cfg, check=True, stdout=subprocess.DEVNULL)
    print("$ cmake --build", build_dir, flush=True)
    subprocess.run(["cmake", "--build", str(build_dir)], check=True, stdout=subprocess.DEVNULL)
    return build_dir / "zabo"


# Callgrind's count of machine instructions per ZABO++ instruction: each program runs at two
# sizes and the difference of the two counts is divided by the difference of the machine's own
# instruction counts, so that start-up and definitions drop out.
FIB_DEF = "Fib =2-( X =1-Fib #2-Fib + . ) X .\n"
CALLGRIND_PROGRAMS = {
    "countdown": lambda n: f"{n}(1-)!O!\n",
    "fib": lambda n: FIB_DEF + f"{n} Fib!O!\n",
    "calls_last": lambda n: "".join(f"{p} 1-.\n" for p in phrase_names())
    + f"{n}({phrase_names()[-1]})!O!\n",
    "calls_loop": lambda n: calls_loop_zabo(n),
    "text": lambda n: f'"ab" {n}(2:3:2\\X#3\\XXX1-)X2:!3:!NO!\n',
}
CALLGRIND_SIZES = {"countdown": (1_000_000, 2_000_000), "fib": (21, 22),
                   "calls_last": (200_000, 400_000), "calls_loop": (200_000, 400_000),
                   "text": (100_001, 200_001)}
# The rest: calls_first and print as their timed lines, and every workload written here. guard
# is left out: its line runs until the guard stops it, so it has one size only; its loop 1+) is
# countdown's 1-) with an add.
CALLGRIND_PROGRAMS.update({
    "calls_first": lambda n: "".join(f"{p} 1-.\n" for p in phrase_names())
    + f"{n}({phrase_names()[0]})!O!\n",
    "print": lambda n: f"{n}(!1-)O!\n",
    **{w.name: w.zabo for w in shapes()},
})
CALLGRIND_SIZES.update({"calls_first": (200_000, 400_000), "print": (50_000, 100_000),
                        **{w.name: w.callgrind for w in shapes()}})


def callgrind_once(zabo: Path, program: str, workdir: Path) -> tuple[int, int]:
    """Machine instructions (Ir) of one run under callgrind, and the ZABO++ instruction count of
    its last line (O's value plus the instructions after it)."""
    src = workdir / "program.zabo"
    src.write_text(program)
    out_file = workdir / "callgrind.out"
    with open(src, "rb") as stdin:
        proc = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out_file}",
                               str(zabo)], stdin=stdin, capture_output=True, check=True)
    m = re.search(r"^(?:summary|totals): (\d+)", out_file.read_text(), re.M)
    tokens = [t for t in proc.stdout.decode("latin-1").split() if re.fullmatch(r"-?\d+", t)]
    if not m or not tokens:
        raise RuntimeError("no callgrind summary or no instruction count")
    return int(m.group(1)), int(tokens[-1]) + AFTER_O


def callgrind_table(zabo: Path, names: list[str]) -> list[tuple[str, str, str, str]]:
    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        for name in names:
            small, large = CALLGRIND_SIZES[name]
            ir1, n1 = callgrind_once(zabo, CALLGRIND_PROGRAMS[name](small), Path(tmp))
            ir2, n2 = callgrind_once(zabo, CALLGRIND_PROGRAMS[name](large), Path(tmp))
            rows.append((name, f"{small} -> {large}", str(n2 - n1),
                         f"{(ir2 - ir1) / (n2 - n1):.2f}"))
            print(f"  callgrind {name}: {rows[-1][3]} machine instructions per instruction",
                  flush=True)
    return rows


def find_peers(selected: list[str]) -> dict[str, list[str]]:
    """Command prefix of each peer found; says how to get the missing ones."""
    found = {}
    for peer in selected:
        if peer == "python3":
            # The interpreter itself, not a wrapper script (pyenv's shims are shell scripts).
            found[peer] = [sys.executable]
            continue
        command = PEER_COMMANDS.get(peer, [peer])
        path = shutil.which(command[0])
        if path:
            found[peer] = [path] + command[1:]
        else:
            print(f"peer {peer} not found: skipped (to get it: {PEER_PACKAGES[peer]})")
    return found


def measure_startup(argv: list[str], runs: int, stdin_path: Path | None) -> tuple[float, str]:
    times = [run_once(argv, stdin_path, 60)[0] for _ in range(runs)]
    return statistics.median(times), peak_rss(argv, stdin_path, 60)


BROWSER_WORKLOADS = {"countdown": "countdown.zabo", "fib": "fib.zabo"}


def browser_table(args, medians: dict[tuple[str, str], float]) -> None:
    """The browser row: countdown and fib in the page in headless Chromium, timed inside the
    worker, against the native binary's medians of this run; then the site's sizes and the time
    from opening the page to its first prompt."""
    site = args.web_dir / "site"
    chromium = os.environ.get("ZABO_CHROMIUM", "/usr/bin/chromium")
    if not (site / "zabo.wasm").exists() or not shutil.which("node") or not os.path.exists(chromium):
        print(f"\nbrowser row not run: needs make web ({site}), node and {chromium}")
        return
    names = [n for n in BROWSER_WORKLOADS if not args.only or n in args.only]
    if not names:
        return
    print(f"\nBrowser: the page in headless Chromium, {args.repeat} page loads per workload", flush=True)
    done = subprocess.run(
        ["node", str(REPO / "bench" / "browser_bench.mjs"), str(site), str(args.repeat)]
        + [str(workload_path(BROWSER_WORKLOADS[n])) for n in names],
        stdout=subprocess.PIPE, text=True, timeout=args.timeout, check=False)
    if done.returncode != 0:
        print(f"browser run failed (status {done.returncode})")
        return
    result = json.loads(done.stdout)
    workloads = {w.name: w for w in all_workloads()}
    rows = [("workload", "native", "page (in worker)", "page/native", "first line",
             "first/native", "first, paste to end", "/native", "check")]
    for n in names:
        file = BROWSER_WORKLOADS[n]
        runs = result["workloads"][file]
        browser = statistics.median(r["ms"] for r in runs) / 1000
        firsts = result["workloads"][file + " (first run)"]
        first = statistics.median(r["ms"] for r in firsts) / 1000
        first_wall = statistics.median(r["wallMs"] for r in firsts) / 1000
        native = medians.get((n, "zabo"))
        every = [r for label in ("", " (first run)", " (panel off)")
                 for r in result["workloads"][file + label]]
        tokens = [re.sub(r"\x1b\[[0-9;]*m", "", r["output"]).split(":- ")[-2].split()
                  for r in every]
        ok = all(t[:1] == workloads[n].expected for t in tokens)
        ratio = (lambda t: f"{t / native:.2f}" if native else "-")
        rows.append((n, fmt_time(native) if native else "-", fmt_time(browser), ratio(browser),
                     fmt_time(first), ratio(first), fmt_time(first_wall), ratio(first_wall),
                     "ok" if ok else "MISMATCH"))
    widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
    for r in rows:
        print("  ".join(c.ljust(widths[i]) for i, c in enumerate(r)).rstrip())
    print("(page: median of the later lines, panel refreshing; first line: on a fresh page, "
          "pasted at the first prompt, in the worker, and from the paste to its end, which "
          "includes the engine's warm-up)")
    warm = [w for w in result["warmUpMs"] if w is not None]
    if warm:
        print(f"warm-up at the first prompt: median {statistics.median(warm):.0f} ms "
              f"(from {min(warm):.0f} to {max(warm):.0f})")
    for n in names:
        file = BROWSER_WORKLOADS[n]
        on = [r["ms"] for r in result["workloads"][file]]
        off = [r["ms"] for r in result["workloads"][file + " (panel off)"]]
        pairs = sorted(a / b for a, b in zip(on, off))
        print(f"{n} with the panel refreshing: median {statistics.median(on):.1f} ms, without: "
              f"{statistics.median(off):.1f} ms ({statistics.median(on) / statistics.median(off):.2f}); "
              f"{len(pairs)} alternated pairs, on/off median {statistics.median(pairs):.2f}, "
              f"from {pairs[0]:.2f} to {pairs[-1]:.2f}")
    sizes = result["sizes"]
    first = statistics.median(result["firstPromptMs"])
    print(f"zabo.wasm {sizes.get('zabo.wasm', 0) / 1024:.1f} KiB, the whole site "
          f"{sum(sizes.values()) / 1024:.1f} KiB uncompressed; first prompt {first:.0f} ms after "
          f"opening the page (median of {len(result['firstPromptMs'])}, local server, from "
          f"{min(result['firstPromptMs'])} to {max(result['firstPromptMs'])} ms)")


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--repeat", type=int, default=5,
                    help="runs of zabo, gforth-fast and the Luas per workload (default 5)")
    ap.add_argument("--slow-repeat", type=int, default=3,
                    help="runs of python3 and dc per workload (default 3)")
    ap.add_argument("--startup-runs", type=int, default=200,
                    help="runs for the start-up time (default 200)")
    ap.add_argument("--only", nargs="*", metavar="WORKLOAD",
                    help="run only these workloads")
    ap.add_argument("--peers", nargs="*", default=DEFAULT_PEERS,
                    help="peers to compare with (default: " + " ".join(DEFAULT_PEERS) + ")")
    ap.add_argument("--build-dir", type=Path, default=REPO / "build-release")
    ap.add_argument("--no-build", action="store_true", help="use the binary already built")
    ap.add_argument("--no-gbench", action="store_true",
                    help="do not run the Google Benchmark of the stepper")
    ap.add_argument("--timeout", type=float, default=900, help="seconds before a run is killed")
    ap.add_argument("--no-callgrind", action="store_true",
                    help="do not count machine instructions per instruction under callgrind")
    ap.add_argument("--no-browser", action="store_true",
                    help="do not run countdown and fib in the page (headless Chromium)")
    ap.add_argument("--web-dir", type=Path, default=REPO / "build-web",
                    help="the page's build tree (make web)")
    args = ap.parse_args()

    zabo = args.build_dir / "zabo" if args.no_build else build(args.build_dir)
    write_calls_workloads()
    write_shape_workloads()
    if not zabo.exists():
        print(f"no binary at {zabo}")
        return 2
    peers = find_peers(args.peers)

    workloads = all_workloads()
    if args.only:
        unknown = set(args.only) - {w.name for w in workloads}
        if unknown:
            print("unknown workloads:", ", ".join(sorted(unknown)))
            return 2
        workloads = [w for w in workloads if w.name in args.only]

    mismatches = 0
    rows = []
    medians: dict[tuple[str, str], float] = {}
    for w in workloads:
        programs = [("zabo", [str(zabo)], workload_path(w.zabo))]
        for peer, file in w.peers.items():
            if peer in peers:
                programs.append((peer, peers[peer] + [str(workload_path(file))], None))
        results = {name: Result(name) for name, _, _ in programs}
        argv_of = {name: argv for name, argv, _ in programs}
        stdin_of = {name: stdin_path for name, _, stdin_path in programs}
        rounds = max(args.repeat, args.slow_repeat)
        print(f"\n{w.name}: {w.about}", flush=True)
        for r in range(rounds):
            for name, argv, stdin_path in programs:
                limit = args.slow_repeat if name in SLOW_PEERS else args.repeat
                if r >= limit:
                    continue
                wall, status, out = run_once(argv, stdin_path, args.timeout)
                res = results[name]
                res.times.append(wall)
                if name == "zabo":
                    tokens, count, why = zabo_tokens(out, w)
                    if count is not None:
                        res.counts.append(count)
                else:
                    tokens, why = out.split(), ""
                if res.first_output is None:
                    res.first_output = tokens
                problem = why or check(tokens, w.expected)
                if status != 0:
                    problem = f"exit status {status}" + (f"; {problem}" if problem else "")
                if problem and problem not in res.problems:
                    res.problems.append(problem)
                print(f"  run {r + 1} {name:<12} {fmt_time(wall):>12}"
                      + (f"  MISMATCH: {problem}" if problem else ""), flush=True)
        for name, problem in disagreements(results).items():
            results[name].problems.append(problem)
        zmed = statistics.median(results["zabo"].times)
        for name, _, _ in programs:
            res = results[name]
            med = statistics.median(res.times)
            medians[(w.name, name)] = med
            ratio = "" if name == "zabo" else f"{zmed / med:.2f}"
            count = ns = ""
            if name == "zabo" and res.counts:
                if len(set(res.counts)) == 1:
                    count = str(res.counts[0])
                    ns = f"{med * 1e9 / res.counts[0]:.2f}"
                else:
                    count = "varies: " + ",".join(map(str, sorted(set(res.counts))))
            status = "ok" if not res.problems else "MISMATCH: " + "; ".join(res.problems)
            mismatches += bool(res.problems)
            rss = peak_rss(argv_of[name], stdin_of[name], args.timeout)
            rows.append((w.name, name, str(len(res.times)), fmt_time(med), ratio, count, ns,
                         rss, status))

    print("\nStart-up to the first prompt (zabo < /dev/null: banner, prompt, end of input), "
          f"median of {args.startup_runs} runs")
    startup_rows = []
    candidates = [("zabo < /dev/null", [str(zabo)], Path(os.devnull))]
    if "gforth-fast" in peers:
        candidates.append(("gforth-fast -e bye", peers["gforth-fast"] + ["-e", "bye"], None))
    if "python3" in peers:
        candidates.append(("python3 -c pass", peers["python3"] + ["-c", "pass"], None))
    if "dc" in peers:
        candidates.append(("dc < /dev/null", peers["dc"], Path(os.devnull)))
    for label, argv, stdin_path in candidates:
        med, kib = measure_startup(argv, args.startup_runs, stdin_path)
        startup_rows.append((label, f"{med * 1000:.2f} ms", kib))

    headers = ("workload", "program", "runs", "median", "zabo/peer", "zabo instr",
               "ns/instr", "max RSS KiB", "check")
    widths = [max(len(h), *(len(r[i]) for r in rows)) for i, h in enumerate(headers)]
    print("\nResults (median wall time per run; zabo/peer > 1 means zabo is slower)")
    print("  ".join(h.ljust(widths[i]) for i, h in enumerate(headers)).rstrip())
    print("  ".join("-" * wd for wd in widths))
    for r in rows:
        print("  ".join(c.ljust(widths[i]) for i, c in enumerate(r)).rstrip())
    if all(medians.get(("calls_" + k, "zabo")) for k in ("first", "last")) and not any(
            r[0].startswith("calls_") and r[1] == "zabo" and r[8] != "ok" for r in rows):
        ratio = medians[("calls_last", "zabo")] / medians[("calls_first", "zabo")]
        print(f"\nzabo calls: last phrase / first phrase = {ratio:.3f}")
    print("\nStart-up")
    sw = [max(len(r[i]) for r in startup_rows + [("program", "median", "max RSS KiB")])
          for i in range(3)]
    for r in [("program", "median", "max RSS KiB")] + startup_rows:
        print("  ".join(c.ljust(sw[i]) for i, c in enumerate(r)).rstrip())

    cg_names = [n for n in CALLGRIND_PROGRAMS if not args.only or n in args.only]
    if not args.no_callgrind and cg_names and shutil.which("valgrind"):
        print("\nCallgrind: machine instructions per ZABO++ instruction (difference of two sizes)",
              flush=True)
        cg_rows = callgrind_table(zabo, cg_names)
        cg_headers = ("workload", "sizes", "instructions", "Ir/instr")
        cw = [max(len(h), *(len(r[i]) for r in cg_rows)) for i, h in enumerate(cg_headers)]
        for r in [cg_headers] + cg_rows:
            print("  ".join(c.ljust(cw[i]) for i, c in enumerate(r)).rstrip())
    elif not args.no_callgrind and cg_names:
        print("\nno valgrind: instructions per instruction not counted (apt-get install valgrind)")

    if not args.no_browser:
        browser_table(args, medians)

    gbench = args.build_dir / "bench" / "zabo_bench_stepper"
    if not args.no_gbench and gbench.exists():
        print(f"\nGoogle Benchmark of the stepper alone: {gbench}", flush=True)
        subprocess.run([str(gbench)], check=False)
    elif not args.no_gbench:
        print(f"\nno {gbench}: Google Benchmark of the stepper not run")

    if not TIME:
        print("\npeak resident sizes not measured: no /usr/bin/time (apt-get install time)")
    if mismatches:
        print(f"\n{mismatches} program(s) printed something other than the expected result")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
