// The save play test: the script saves the game to a slot, changes its
// variables and what is on screen, and loads the slot again; the load
// brings the script back to just after its save. System variables count
// the starts and keep a value set after the load, for the next start to
// find. The script notes each step it reaches, with its variables, in
// "state.txt" of the game folder.
@@reset
@@top
\gvar,skey,keys
\scp,keys
\a,65537,"click","",0
\svar,int,starts,loadAsked,afterLoad
\gvar,img,bg,mark
\gvar,msg,win
\gvar,list,out
\gvar,int,score
\gvar,str,word,stage
\cal,starts=starts+1
\if,starts>1
\jmp,@@restarted
\fi
// A blue background, a green square on the left and a line of text.
\scp,bg
\l,"rect,0,0,800,600,$ff204080"
\p,0,0,0,0
\e,1
\scp,mark
\l,"rect,0,0,100,100,$ff00c000"
\p,100,250,10,0
\e,1
\scp,win
\p,40,420,20,0
\ts,0,0,720,120
\e,1
\t,{[spd,0]}
// A page of large characters first: the saved page after it takes none of
// their height for its lines, so that it loads exactly as it was drawn.
\t,{[s,40,40]}
\t,大きな字
\t,{[s,32,32]}
\cc
\t,{[s,32,32]}
\t,保存する前の頁です。
\n
\t,二行目です。
\cal,score=42
\cal,word="保存した"
\scp,dat
\s,"slot1.svd"
// The first pass and the load both go on from here.
\if,loadAsked==1
\jmp,@@loaded
\fi
\cal,stage="saved"
\sub,@@note
\clk
// Everything changes: the variables, the background, the square's place
// and the text.
\cal,score=7
\cal,word="変えた"
\scp,bg
\l,"rect,0,0,800,600,$ffc00000"
\scp,mark
\p,600,250,10,0
\scp,win
\cc
\t,変えた後の頁です。
\cal,stage="changed"
\sub,@@note
\clk
\cal,loadAsked=1
\scp,dat
\l,"slot1.svd"
// Reached only when the load failed.
\cal,stage="notloaded"
\sub,@@note
\jmp,@@idle

@@loaded
\cal,afterLoad=1234
\cal,stage="loaded"
\sub,@@note
@@idle
\wait,60000
\jmp,@@idle

@@restarted
\cal,stage="restarted"
\sub,@@note
\jmp,@@idle

@@note
\scp,out
\i
\a,"stage="+stage
\a,"score="+score
\a,"word="+word
\a,"starts="+starts
\a,"afterLoad="+afterLoad
\stf,"state.txt"
\ret
