@@top
ABCabc

 plain
text line
\m a,b
