@@top
\dcl,int,i,n
\dcl,str,farPath,farName
// each call loads far.s, and its return this file again
\for,i=0,i<3,i=i+1
\sub,@@far,"far.s"
\cal,n=n+1
\next
\cal,n=n*10
