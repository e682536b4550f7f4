\ print: print 1000000 down to 1, each number followed by a blank
: numbers ( n -- n' ) begin dup 0> while dup . 1- repeat ;
1000000 numbers drop cr bye
