\ text: a 4-byte text "ab" (quotes included); 10000001 times read bytes 2 and 3 and write them back swapped
create buf 4 allot  char " buf c!  char a buf 1+ c!  char b buf 2 + c!  char " buf 3 + c!
: swaps ( n -- n' )
  begin dup 0> while
    buf 1+ c@ buf 2 + c@ buf 1+ c! buf 2 + c!
    1-
  repeat ;
10000001 swaps drop buf 1+ 2 type cr bye
