@@extra
\w,2,-1
\w,1,50,60
\waitlonger,1
