@@top
\dcl,int,i,n0,n1,n2,n3,n4,n5
\dcl,str,s0,s1,s2,s3,s4,s5
// numbers written plainly, and others that are evaluated; twice, so
// that the second call is made from what the statement kept
\cal,i=0
\for,i<2
\sub,@@take,self,0,42,999999999,007,-3,$10
\cal,i=i+1
\next
\jmp,@@end
@@take
\cal,n0=ParamInt[0],n1=ParamInt[1],n2=ParamInt[2],n3=ParamInt[3],n4=ParamInt[4],n5=ParamInt[5]
\cal,s0=ParamStr[0],s1=ParamStr[1],s2=ParamStr[2],s3=ParamStr[3],s4=ParamStr[4],s5=ParamStr[5]
\ret
@@end
