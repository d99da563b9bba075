// The menu play test: a blue background and a green button, two script
// objects; a release of the right mouse button opens the menu, a release of
// the left one clicks. The script waits for its button, and once the button
// is clicked the background turns red. Nothing is locked, so the menu
// opens.
@@reset
@@top
\scp,sys
\lk,0
\gvar,skey,keys
\scp,keys
\a,65537,"click","",0
\a,65538,"menu","",0
\gvar,img,bg
\gvar,btn,ok
\scp,bg
\l,"rect,0,0,800,600,$ff204080"
\p,0,0,0,0
\e,1
\scp,ok
\l,"rect,0,0,200,100,$ff00c000"
\p,300,450,10,0
\ss,0,0,200,100
\e,1
\btn,0
\scp,bg
\l,"rect,0,0,800,600,$ffc00000"
@@idle
\wait,60000
\jmp,@@idle
