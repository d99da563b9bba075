@@top
\dcl,int,i,a,b
// held runs on both sides of an argument that fails at every pass
\for,i=0,i<3,i=i+1
\cal,a=a+1,zz,b=b+a
\next
