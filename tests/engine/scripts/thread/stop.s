@@top
\tw,2,-1
\done
\tw,4,-1
@@cb
\cbk
\ret
