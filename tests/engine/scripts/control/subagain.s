@@top
\dcl,int,b1,c1,a2,b2,c2,gc
\dcl,str,s1,t1,s2,t2
// two parameters, then one: the second call sees nothing of the first
\sub,@@take,self,"xy",5
\cal,b1=b2,c1=c2,s1=s2,t1=t2
\sub,@@take,self,3
// a game variable named ParamInt takes the parameters itself
\dcl,int,ParamInt[16]
\sub,@@game,self,8,9
\jmp,@@end
@@take
\var,int,mine
\cal,mine=ParamCount
\cal,a2=ParamInt[0],b2=ParamInt[1],c2=ParamCount
\cal,s2=ParamStr[0],t2=ParamStr[1]
\ret
@@game
\cal,gc=ParamCount
\ret
@@end
