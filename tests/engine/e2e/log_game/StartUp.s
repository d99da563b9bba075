// The log play test: three pages typed by a message window over a blue
// background and committed to the message log, the first and third with a
// voice attached (not played); the key L opens the log screen (every system
// action unlocked).
@@reset
@@top
\scp,sys
\lk,0
\gvar,skey,keys
\scp,keys
\a,76,"log","",0
\gvar,img,bg
\scp,bg
\l,"rect,0,0,800,600,$ff204080"
\p,0,0,0,0
\e,1
\gvar,msg,win
\scp,win
\ts,0,0,700,100
\p,50,450,10,0
\e,1
\ac,"Alice"
\wf,"voice\v1.ogg",0
\t,Page one.
\mc
\lg
\cc
\ac,"Bob"
\t,Page two.
\mc
\lg
\cc
\ac,"Alice"
\wf,"voice\v1.ogg",0
\t,Page three.
\mc
\lg
@@idle
\wait,60000
\jmp,@@idle
