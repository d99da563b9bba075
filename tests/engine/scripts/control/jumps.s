@@top
\dcl,str,here,name,farPath,farName
\dcl,int,n
// the file is found beside this script
\sub,@@far,"far.s"
\cal,here=SelfFilePath,name=SelfFileName
\jmp,@@skip
\cal,n=100
@@skip
\cal,n=n+1
\go,@@end,self
\cal,n=1000
@@end
