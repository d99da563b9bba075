@@top
\dcl,str,seen
// a call into an included file and back, twice: each label names its own file
\cal,seen=SelfFileName
\sub,@@inside,self
\cal,seen=seen+","+SelfFileName
\sub,@@inside,self
\cal,seen=seen+","+SelfFileName
\jmp,@@end
@@@selffile_part.s
@@end
