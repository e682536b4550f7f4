# guard: from 1, add 1 for as many passes as the endless-loop guard lets 1(1+) run (333333334)
def guard():
    n = 1
    while n < 333333335:
        n += 1
    return n


print(guard())
