@@top
\dcl,int,a2,b2,c2,d2,e2,i2
\dcl,str,s2,t2
// the first call writes past its parameters; the next ones, one at a
// deeper level, see none of it
\sub,@@fill,self,1,2,3
\sub,@@look,self,7
\jmp,@@end
@@fill
\cal,ParamInt[9]=4,ParamStr[9]="old",ParamStr[2]="old"
\ret
@@look
\cal,a2=ParamCount,b2=ParamInt[1],c2=ParamInt[9],s2=ParamStr[9],t2=ParamStr[2]
\sub,@@inner,self,5,6
\cal,e2=ParamInt[0]
\ret
@@inner
\cal,d2=ParamCount,i2=ParamInt[0]+ParamInt[1]+ParamInt[9]
\ret
@@end
