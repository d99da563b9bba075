@@top
\tw,4,-1
