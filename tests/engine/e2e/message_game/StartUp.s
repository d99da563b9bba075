// The message play test: two pages of Japanese text with ruby are typed
// into a message window; each page pauses half-way for a long time, so
// that only the player's click completes it, and a further click pages on.
// A choice of two buttons follows. The script notes each step it reaches,
// with the choice's variables, in "state.txt" of the game folder.
@@reset
@@top
\gvar,skey,keys
\scp,keys
\a,65537,"click","",0
\gvar,img,bg
\gvar,msg,win
\gvar,btn,yes,no
\gvar,list,out
\gvar,str,stage,pickedText
\gvar,int,picked
\scp,bg
\l,"rect,0,0,800,600,$ff204080"
\p,0,0,0,0
\e,1
\scp,win
\p,40,380,20,0
\ts,0,0,720,200
\e,1
// The first click shows that the window takes the player's clicks.
\cal,stage="ready"
\sub,@@note
\clk
// Page one: ruby over the fourth character, a pause, a second line.
\scp,win
\t,{[spd,30]}
\tp,0,16
\t,吾輩は
\orb,"猫","ねこ"
\t,である。
\w,600000
\n
\t,名前はまだ無い。
\cal,stage="typing1"
\sub,@@note
\msg
\cal,stage="page1"
\sub,@@note
\clk
\scp,win
\lg
\cc
// Page two, alike.
\tp,0,16
\t,どこで生れたか
\orb,"頓","とん"
\t,と見当がつかぬ。
\w,600000
\n
\t,何でも薄暗い所。
\cal,stage="typing2"
\sub,@@note
\msg
\cal,stage="page2"
\sub,@@note
\clk
\scp,win
\lg
\cc
// The choice: the question in the window, a green button on the left
// and a red one on the right.
\tp,0,16
\t,左は「はい」、右は「いいえ」。
\scp,yes
\l,"rect,0,0,240,64,$ff00a000"
\ss,0,0,240,64
\p,120,200,10,0
\ui,1
\us,"yes"
\e,1
\scp,no
\l,"rect,0,0,240,64,$ffa00000"
\ss,0,0,240,64
\p,440,200,10,0
\ui,2
\us,"no"
\e,1
\cal,stage="choice"
\sub,@@note
\btn
\cal,picked=ResultBtnInt
\cal,pickedText=ResultBtnStr
\scp,yes
\d,1
\scp,no
\d,1
\cal,stage="chosen"
\sub,@@note
@@idle
\wait,60000
\jmp,@@idle

@@note
\scp,out
\i
\a,"stage="+stage
\a,"picked="+picked
\a,"pickedText="+pickedText
\stf,"state.txt"
\ret
