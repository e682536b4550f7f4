# print: print 1000000 down to 1, each number followed by a blank
import sys


def numbers(n):
    write = sys.stdout.write
    while n > 0:
        write(f"{n} ")
        n -= 1
    return n


numbers(1000000)
print()
