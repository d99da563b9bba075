// The settings form play test: a grey background; a release of the left
// mouse button is bound to the settings form, which the lock word allows.
@@reset
@@top
\gvar,sys,s
\scp,s
\lk,0
\gvar,skey,keys
\scp,keys
\a,65537,"config","",0
\gvar,img,bg
\scp,bg
\l,"rect,0,0,800,600,$ff606060"
\p,0,0,0,0
\e,1
@@idle
\wait,60000
\jmp,@@idle
