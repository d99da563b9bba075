@@top
\dcl,int,i,sum,count
// a call made again from the same statement: a parameter left out in the
// middle, a label that is not there
\for,i=0,i<3,i=i+1
\sub,@@add,self,i,,i*10
\sub,@@nowhere
\next
\jmp,@@end
@@add
\cal,sum=sum+ParamInt[0]+ParamInt[1]+ParamInt[2],count=count+ParamCount
\ret
@@end
