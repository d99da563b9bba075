// The image play test: a blue background and an amber sprite, two image
// objects, the sprite walking right across the background over 20 seconds.
@@reset
@@top
\gvar,img,bg,sprite
\scp,bg
\l,"rect,0,0,800,600,$ff204080"
\p,0,0,0,0
\e,1
\scp,sprite
\l,"rect,0,0,64,64,$ffffc000"
\p,100,268,10,0
\e,1
\mm,1
\p,600,268,10,20000
@@idle
\wait,60000
\jmp,@@idle
