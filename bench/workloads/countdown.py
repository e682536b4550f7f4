# countdown: 100000000, subtract 1 while it is above 0, print what is left
def countdown(n):
    while n > 0:
        n -= 1
    return n


print(countdown(100000000))
