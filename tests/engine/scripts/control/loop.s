@@top
\dcl,int,i,n
\for,i=0,i<3,i=i+1
\cal,n=n+1
\halt
\next
