\ countdown: 100000000, subtract 1 while the top is above 0, print what is left
: countdown ( n -- n' ) begin dup 0> while 1- repeat ;
100000000 countdown . cr bye
