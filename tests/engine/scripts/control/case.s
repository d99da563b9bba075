@@top
\dcl,str,s,q,w
\dcl,int,r,t,u,v
\cal,s="beta"
// a text subject: the values compare as texts, letter case aside; every
// \ans tests again, also after a branch ran
\case,s
\ans,"alpha"
\cal,r=1
\ans,"gamma","BETA"
\cal,r=2
\ans,"beta"
\cal,r=r+10
\else
\cal,r=100
\end
// an integer subject with no matching value: the \else part runs
\case,3
\ans,1,2
\cal,t=1
\else
\cal,t=9
\end
// quotes inside the subject and the values
\cal,q=#quot+"a"
\case,q
\ans,"a"
\cal,u=1
\ans,#quot+"a"
\cal,u=u+2
\end
// a subject that would read as code when spliced into an expression
\cal,w="a"+#quot+"+(v=50)+"+#quot
\case,w
\ans,"x"
\cal,v=v+1
\end
