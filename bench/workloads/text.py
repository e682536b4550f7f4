# text: a 4-byte text "ab" (quotes included); 10000001 times read bytes 2 and 3 and write them back swapped
def swaps(n, text):
    while n > 0:
        a = text[1]
        b = text[2]
        text[1] = b
        text[2] = a
        n -= 1
    return n


text = bytearray(b'"ab"')
swaps(10000001, text)
print(text[1:3].decode())
