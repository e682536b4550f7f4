\ fib: naive doubly recursive, n itself when n <= 2; 30 fib gives 1346269
: fib ( n -- r ) dup 2 > if dup 1- recurse swap 2 - recurse + then ;
30 fib . cr bye
