-- guard: from 1, add 1 for as many passes as the endless-loop guard lets 1(1+) run (333333334)
local function guard()
  local n = 1
  while n < 333333335 do
    n = n + 1
  end
  return n
end

print(string.format("%d", guard()))
