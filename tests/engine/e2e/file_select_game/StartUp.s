// The save and load play test: page one shows a blue background, a green
// square and a line of text with its variables set; the player saves it
// through the menu's save screen. A click goes on to page two, where the
// variables, the background, the square's place and the text all change.
// After a load the script waits on page one again: the next click notes
// the variables it finds in "resumed.txt". Each page notes its stage and
// variables in "state.txt" of the game folder. Nothing is locked, so the
// menu and its screens open.
@@reset
@@top
\scp,sys
\lk,0
\gvar,skey,keys
\scp,keys
\a,65537,"click","",0
\a,65538,"menu","",0
\gvar,img,bg,mark
\gvar,msg,win
\gvar,list,out
\gvar,int,score
\gvar,str,word,stage
\scp,bg
\l,"rect,0,0,800,600,$ff204080"
\p,0,0,0,0
\e,1
\scp,mark
\l,"rect,0,0,200,200,$ff00c000"
\p,100,100,10,0
\e,1
\scp,win
\p,40,420,20,0
\ts,0,0,720,120
\e,1
\t,{[spd,0]}
\t,Page one before the save.
\cal,score=42
\cal,word="kept"
\cal,stage="page1"
\sub,@@note
\clk
// The click on page one, the first time and after the load.
\scp,out
\i
\a,"score="+score
\a,"word="+word
\stf,"resumed.txt"
\cal,score=7
\cal,word="changed"
\scp,bg
\l,"rect,0,0,800,600,$ffc00000"
\scp,mark
\p,500,100,10,0
\scp,win
\cc
\t,The story went on to page two.
\cal,stage="page2"
\sub,@@note
\clk
@@idle
\wait,60000
\jmp,@@idle

@@note
\scp,out
\i
\a,"stage="+stage
\a,"score="+score
\a,"word="+word
\stf,"state.txt"
\ret
