@@top
\dcl,int,count,p0,p1,p2,r,pair
\dcl,str,s0,s1,s2
// parameters 1 and 3 given: ParamCount is the last one given
\sub,@@params,self,7,,abc
\sub,@@outer
\cal,r=r+1
\sub,@@pair,self,"a,b",x
\jmp,@@end
@@params
\cal,count=ParamCount,p0=ParamInt[0],p1=ParamInt[1],p2=ParamInt[2]
\cal,s0=ParamStr[0],s1=ParamStr[1],s2=ParamStr[2]
\ret
@@outer
\sub,@@middle
\cal,r=r+100
\ret
@@middle
\sub,@@inner
\cal,r=r+1000
\ret
@@inner
// back to where @@outer called: @@middle is left too
\ret,@@outer
@@pair
\cal,pair=ParamCount
\ret
@@end
