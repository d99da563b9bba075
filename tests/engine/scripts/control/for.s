@@top
\dcl,int,i,n,m,k,s,j,outer,inner
// start, condition and step
\for,i=0,i<5,i=i+1
\cal,n=n+1
\next
// no argument: round until \brk
\for
\cal,m=m+1
\if,m==7
\brk
\fi
\next
// \cnt skips the rest of the body, the step still runs
\for,k=0,k<6,k++
\if,k%2==0
\cnt
\fi
\cal,s=s+k
\next
// the condition alone
\for,j<3
\cal,j=j+1
\end
// loops inside loops, with \brk leaving only the inner one
\for,i=0,i<3,i++
\cal,outer=outer+1
\for,j=0,1,j++
\if,j==2
\brk
\fi
\cal,inner=inner+1
\next
\next
