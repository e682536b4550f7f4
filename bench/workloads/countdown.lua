-- countdown: 100000000, subtract 1 while it is above 0, print what is left
local function countdown(n)
  while n > 0 do
    n = n - 1
  end
  return n
end

print(string.format("%d", countdown(100000000)))
