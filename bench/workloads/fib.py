# fib: naive doubly recursive, n itself when n <= 2; fib(30) gives 1346269
def fib(n):
    if n > 2:
        return fib(n - 1) + fib(n - 2)
    return n


print(fib(30))
