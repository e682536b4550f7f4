\ guard: from 1, add 1 for as many passes as the endless-loop guard lets 1(1+) run (333333334)
: guard ( -- n ) 1 begin dup 333333335 < while 1+ repeat ;
guard . cr bye
