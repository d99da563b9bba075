@@top
\dcl,int,a,b,c,d,e,f
// 2 is neither true nor false: neither branch runs
\if,2
\cal,a=1
\else
\cal,a=2
\fi
// 0 runs the \else part
\if,0
\cal,b=1
\else
\cal,b=2
\fi
// nested: the inner \if decides inside the running outer branch
\if,1
\if,0
\cal,c=1
\else
\cal,c=2
\fi
\else
\cal,c=3
\fi
// a block met while skipping skips whatever its condition
\if,0
\if,1
\cal,d=1
\fi
\cal,d=2
\fi
// several statements on one line
\if,1\cal,e=5\fi
// \then goes back to the branch the condition chose
\if,1
\cal,f=1
\else
\cal,f=2
\then
\cal,f=f+10
\fi
