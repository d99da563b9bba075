@@top
\blk,1
\jp
\gen,a,"b,c",{d,e},f(g,h),[i,j]
\put,1
plain text line
\blk\gen,2\put,3
\longword,x
