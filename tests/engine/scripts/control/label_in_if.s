@@top
\dcl,int,x
\if,1
@@inside
\cal,x=1
\fi
