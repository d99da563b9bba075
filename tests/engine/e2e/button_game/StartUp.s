// The button play test: a blue background and a green button, two script
// objects; a release of the left mouse button is bound to a click, the
// script waits for its button, and once the button is clicked the
// background turns red.
@@reset
@@top
\gvar,skey,keys
\scp,keys
\a,65537,"click","",0
\gvar,img,bg
\gvar,btn,ok
\scp,bg
\l,"rect,0,0,800,600,$ff204080"
\p,0,0,0,0
\e,1
\scp,ok
\l,"rect,0,0,200,100,$ff00c000"
\p,300,250,10,0
\ss,0,0,200,100
\e,1
\btn,0
\scp,bg
\l,"rect,0,0,800,600,$ffc00000"
@@idle
\wait,60000
\jmp,@@idle
