-- print: print 1000000 down to 1, each number followed by a blank
local function numbers(n)
  local write = io.write
  while n > 0 do
    write(string.format("%d ", n))
    n = n - 1
  end
  return n
end

numbers(1000000)
print()
