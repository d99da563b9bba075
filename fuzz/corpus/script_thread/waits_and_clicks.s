@@top
\w,4,-1\c\x,"a,b",{c\d},[e]
\w,3,100
@@OnFrameEvent
\m,2\w,8
\c,10,10
