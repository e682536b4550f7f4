-- fib: naive doubly recursive, n itself when n <= 2; fib(30) gives 1346269
local function fib(n)
  if n > 2 then
    return fib(n - 1) + fib(n - 2)
  end
  return n
end

print(string.format("%d", fib(30)))
