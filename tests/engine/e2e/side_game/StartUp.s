// The side-by-side play test's second game: a small green screen that
// stays up, run beside the image test's game by the same program.
@@reset
@@top
\gvar,img,bg
\scp,bg
\l,"rect,0,0,320,240,$ff30a050"
\p,0,0,0,0
\e,1
@@idle
\wait,60000
\jmp,@@idle
