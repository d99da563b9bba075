// The start-up form's play test: once the player starts the game from the
// start-up settings form, the script fills the screen with green.
@@reset
@@top
\gvar,img,bg
\scp,bg
\l,"rect,0,0,640,480,$ff20c040"
\p,0,0,0,0
\e,1
@@idle
\wait,60000
\jmp,@@idle
