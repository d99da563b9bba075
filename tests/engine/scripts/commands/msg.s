// Scenes of the message, button, extend and scroll-bar commands: each label
// ends waiting for a click; the test checks the widgets and the variables it
// left.
@@top
\halt

// A page typed over frames with a colour, a new line, ruby and a value,
// waited for with \msg, then committed to the log.
@@message
\gvar,msg,win
\gvar,int,typing,done,shown,count
\scp,win
\ts,0,0,320,96
\e,1
\ac,"Mio"
\cal,count=12
\t,‚ ‚¢‚¤‚¦‚¨[c,$ffff0000]‚©‚«‚­‚¯‚±
\n
\orb,"Š¿Žš","‚©‚ñ‚¶"
\o,count
\?mc
\cal,typing=ResultInt
\msg
\?mc
\cal,done=ResultInt
\gt
\cal,shown=ResultInt
\lg
\halt

// A choice of three buttons, each with its value and text; the test clicks
// one while the script waits for it.
@@choice
\gvar,btn,yes,no,maybe
\gvar,int,picked,yesClicked,noClicked
\gvar,str,pickedText
\scp,yes
\l,"rect,0,0,80,24,$ff0000ff"
\ss,0,0,80,24
\p,100,100,0,0
\ui,1
\us,"yes"
\t,‚Í‚¢
\e,1
\scp,no
\l,"rect,0,0,80,24,$ff0000ff"
\ss,0,0,80,24
\p,100,130,0,0
\ui,2
\us,"no"
\t,‚¢‚¢‚¦
\e,1
\scp,maybe
\l,"rect,0,0,80,24,$ff0000ff"
\ss,0,0,80,24
\p,100,160,0,0
\ui,3
\us,"maybe"
\t,‚½‚Ô‚ñ
\e,1
\btn
\cal,picked=ResultBtnInt
\cal,pickedText=ResultBtnStr
\scp,yes
\?bc
\cal,yesClicked=ResultInt
\scp,no
\?bc
\cal,noClicked=ResultInt
\halt

// A scroll bar loaded, placed, given a range and a value, and read back;
// disabled, it keeps its value to itself.
@@scroll
\gvar,bar,vol
\gvar,int,value,maximum,x,disabledValue
\gvar,str,thumb
\scp,vol
\l,"thumb.png","track.png",0
\p,50,300,0,0
\mv,10
\e
\v,7
\?v
\cal,value=ResultInt
\?mv
\cal,maximum=ResultInt
\?p
\cal,x=ResultInt
\?l
\cal,thumb=ResultStr
\d
\?v
\cal,disabledValue=ResultInt
\halt

// The extend object's label reaches the next request, three frames later.
@@extend
\gvar,ext,jump
\scp,jump
\s,"@@custom"
\scp,"sys"
\m
\halt
