// The image play test: a blue background on the second wait icon and an
// amber sprite on the first that walks right across it over 20 seconds,
// drawn by the thread in front of everything else.
@@reset
@@top
\scp,scsr
\l,"rect,0,0,800,600,$ff204080"
\p,0,0,0,0
\e,1
\scp,csr
\l,"rect,0,0,64,64,$ffffc000"
\p,100,268,10,0
\e,1
\mm,1
\p,600,268,10,20000
@@idle
\wait,60000
\jmp,@@idle
