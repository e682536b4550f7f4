-- text: a 4-byte text "ab" (quotes included); 10000001 times read bytes 2 and 3 and write them back swapped
local function swaps(n, text)
  while n > 0 do
    local a = text[2]
    local b = text[3]
    text[2] = b
    text[3] = a
    n = n - 1
  end
  return n
end

local text = { string.byte('"ab"', 1, 4) }
swaps(10000001, text)
print(string.char(text[2], text[3]))
