// kiv demo: a short visual novel. The title (background, logo, music, a
// title call, four buttons that light up under the pointer and darken when
// pressed), then the first scene: a room, Aoi fading in and smiling, her
// lines typed into a message window under a name plate (both animations
// whose message surface shows the text), with voices, ruby, inline tags and
// line breaking by the Japanese rules. A choice of two buttons decides where
// the second scene is played (the hill or the room at night), reached
// through a rule fade: Ren comes in, a flash or a shake, new music. An
// animated transition leads to the ending, whose click returns to the
// title. A right click opens the menu (save, load, quick save and load,
// log, settings, title); F5 and F9 quick save and quick load, L opens the
// log. The route taken and the endings reached are kept in system
// variables, which the system data file keeps across runs.
@@reset
@@top
\scp,sys
\lk,0
\gvar,skey,keys
\scp,keys
\a,65537,"click","",0
\a,65538,"menu","",0
\a,116,"quicksave","",0
\a,120,"quickload","",0
\a,76,"log","",0
\gvar,img,bg,logo,subtitle,aoi,ren
\gvar,btn,start,cont,conf,quit,hill,stay
\gvar,msg,win,plate
\gvar,int,choice,way
\svar,int,route,ending,endings
// The click-wait marker at the message window's lower right corner, right
// of its text area; it shows only while a page waits for a click.
\scp,csr
\l,"image\waiticon.b"
\p,750,550,60,0
\e,1
// The title: the night sky and the logo fading in over the music's first
// bars, then the title call, then the buttons.
\scp,bg
\l,"image\title.png"
\p,0,0,0,0
\e,1
\scp,logo
\l,"image\logo.png"
\p,190,60,10,0
\a,0,0
\e,1
\a,255,1500
\scp,subtitle
\l,"image\subtitle.png"
\p,190,220,10,0
\a,0,0
\e,1
\a,255,2500
\scp,snd[0]
\l,"sound\music.ogg"
\p,1
\wait,4000
\scp,snd[1]
\l,"sound\voice.ogg"
\p,0
@@title
\scp,bg
\l,"image\title.png"
\e,1
\scp,logo
\e,1
\scp,subtitle
\e,1
\scp,start
\l,"image\button.b"
\p,280,308,21,0
\ss,0,0,240,48
\ts,0,8,240,48
\ui,1
\cc
\t,{[spd,0][s,26,26][c,$ffffffff]}
\opc,"はじめから"
\e,1
\scp,cont
\l,"image\button.b"
\p,280,366,21,0
\ss,0,0,240,48
\ts,0,8,240,48
\ui,2
\cc
\t,{[spd,0][s,26,26][c,$ffffffff]}
\opc,"つづきから"
\e,1
\scp,conf
\l,"image\button.b"
\p,280,424,21,0
\ss,0,0,240,48
\ts,0,8,240,48
\ui,3
\cc
\t,{[spd,0][s,26,26][c,$ffffffff]}
\opc,"設定"
\e,1
\scp,quit
\l,"image\button.b"
\p,280,482,21,0
\ss,0,0,240,48
\ts,0,8,240,48
\ui,4
\cc
\t,{[spd,0][s,26,26][c,$ffffffff]}
\opc,"終了"
\e,1
\btn
\cal,choice=ResultBtnInt
\if,choice==2
\scp,sys
\l
\fi
\if,choice==3
\scp,sys
\c
\fi
\if,choice==4
\scp,sys
\e
\fi
\if,choice==1
\jmp,@@start
\fi
\jmp,@@title
@@start
\scp,start
\d,1
\scp,cont
\d,1
\scp,conf
\d,1
\scp,quit
\d,1
\scp,logo
\d,1
\scp,subtitle
\d,1
\cal,way=0
\jmp,@@scene1

// The first scene: the room, Aoi fading in, her lines typed into the
// window under her name plate.
@@scene1
\scp,bg
\l,"image\room.png"
\e,1
\scp,aoi
\l,"image\aoi_normal.png"
\p,270,120,10,0
\a,0,0
\e,1
\a,255,800
\sub,@@windows
\sub,@@speaker,,"葵"
\scp,win
\wf,"voice\aoi1.ogg"
\tp,0,14
\t,{[spd,40][s,26,26][c,$ffffffff]}
\t,「おはよう。今日は
\orb,"星祭","ほしまつり"
\t,の日だね。
\n
\t,　夜になったら、丘の上で一緒に空を見よう」
\sub,@@page
\scp,aoi
\l,"image\aoi_smile.png"
\e,1
\scp,win
\tp,0,14
\t,{[spd,40][s,26,26][c,$ffffffff]}
\t,「
\orb,"流","なが"
\t,れ星が見えたら、願い事をひとつだけ
\n
\t,　言ってもいいんだって」
\sub,@@page
\scp,aoi
\l,"image\aoi_normal.png"
\e,1
\scp,win
\wf,"voice\aoi2.ogg"
\tp,0,14
\t,{[spd,40][s,26,26][c,$ffffffff]}
\t,{「……[w,400][c,$ffffd060]約束[c]だよ？　蓮くんも誘ってみようかな。あの子、星の名前をたくさん知ってるから」}
\sub,@@page

// The choice: where to wait for the shooting stars. The route goes into
// the game (way) and the player's record (route).
@@choice
\scp,plate
\cc
\d,1
\scp,win
\tp,0,14
\t,{[spd,0][s,26,26][c,$ffc0d0ff]}
\opc,"（どこで流れ星を待とう……？）"
\scp,hill
\l,"image\button.b"
\p,280,60,21,0
\ss,0,0,240,48
\ts,0,8,240,48
\ui,1
\cc
\t,{[spd,0][s,26,26][c,$ffffffff]}
\opc,"丘へ行く"
\e,1
\scp,stay
\l,"image\button.b"
\p,280,124,21,0
\ss,0,0,240,48
\ts,0,8,240,48
\ui,2
\cc
\t,{[spd,0][s,26,26][c,$ffffffff]}
\opc,"部屋で待つ"
\e,1
\btn
\cal,choice=ResultBtnInt
\cal,way=choice
\cal,route=way
\scp,sdat
\s,"SystemData.dat"
\scp,hill
\d,1
\scp,stay
\d,1
\scp,win
\cc
\jmp,@@scene2

// The second scene, by the route: a rule fade from the room to the hill at
// night or to the room at night, the night's music, Ren coming in.
@@scene2
\scp,eff
\c
\scp,win
\d,1
\scp,plate
\d,1
\if,way==1
\scp,bg
\l,"image\hill.png"
\e,1
\fi
\if,way==2
\scp,bg
\l,"image\room_night.png"
\e,1
\fi
\scp,aoi
\l,"image\aoi_normal.png"
\p,90,120,10,0
\e,1
\scp,ren
\l,"image\ren_normal.png"
\p,640,120,11,0
\a,0,0
\e,1
\scp,snd[0]
\l,"sound\music2.ogg"
\p,1
\scp,eff
\fdi,1,1000,"image\rule.png"
\wait,1100
\if,way==2
\sub,@@knock
\fi
\scp,ren
\a,255,700
\p,450,120,11,700
\wait,700
\sub,@@windows
\sub,@@speaker,,"蓮"
\scp,win
\wf,"voice\ren1.ogg"
\tp,0,14
\t,{[spd,40][s,26,26][c,$ffffffff]}
\if,way==1
\t,「よう、葵。やっぱりここにいたか。
\n
\t,　祭りの夜は、この丘がいちばんよく見える」
\fi
\if,way==2
\t,「葵、窓の外を見てみろよ。
\n
\t,　ここからでも、ちゃんと空が見えるぞ」
\fi
\sub,@@page
\if,way==1
\scp,eff
\fdi,2,600,-1,0
\fi
\scp,aoi
\l,"image\aoi_smile.png"
\e,1
\sub,@@speaker,,"葵"
\scp,win
\tp,0,14
\t,{[spd,40][s,26,26][c,$ffffffff]}
\t,「あっ、流れ星！　蓮くん、見た？
\n
\t,　[c,$ffffd060]願い事[c]、ちゃんと言えたかな」
\sub,@@page
\scp,ren
\l,"image\ren_smile.png"
\e,1
\sub,@@speaker,,"蓮"
\scp,win
\tp,0,14
\t,{[spd,40][s,26,26][c,$ffffffff]}
\t,「……ああ。来年もまた、
\orb,"二人","ふたり"
\t,で見に来よう」
\sub,@@page
\jmp,@@ending

// The ending: an animated transition to the night sky, the player's record
// written, one last page, then back to the title.
@@ending
\scp,eff
\c
\scp,aoi
\d,1
\scp,ren
\d,1
\scp,win
\d,1
\scp,plate
\d,1
\scp,bg
\l,"image\ending.png"
\e,1
\scp,eff
\fdi,0,1000,"image\starsweep.b"
\wait,1100
\cal,ending=way
\cal,endings=endings+1
\scp,sdat
\s,"SystemData.dat"
\scp,win
\e,1
\ac,""
\tp,0,40
\t,{[spd,60][s,28,28][c,$ffffe8a0]}
\if,way==1
\opc,"― 丘の上の約束　おしまい ―"
\fi
\if,way==2
\opc,"― 窓辺の約束　おしまい ―"
\fi
\msg
\clk
\scp,win
\lg
\cc
\d,1
\scp,snd[0]
\l,"sound\music.ogg"
\p,1
\jmp,@@title

// Shows the message window and the name plate (animations whose message
// surface shows their text).
@@windows
\scp,win
\l,"image\window.b"
\p,20,420,30,0
\ts,36,26,724,160
\e,1
\scp,plate
\l,"image\nameplate.b"
\p,40,382,32,0
\ts,0,6,200,40
\e,1
\ret

// Names the speaker: the plate shows the name and the window logs its
// pages under it.
@@speaker
\scp,plate
\cc
\e,1
\t,{[spd,0][s,24,24][c,$ffffe8a0]}
\opc,ParamStr[0]
\scp,win
\ac,ParamStr[0]
\ret

// Ends a page: waits for the typing and a click, then logs and clears it.
@@page
\msg
\clk
\scp,win
\lg
\cc
\ret

// A knock at the door: the room shakes.
@@knock
\scp,cam
\p,10,0,50
\wait,50
\p,-10,0,50
\wait,50
\p,8,0,50
\wait,50
\p,-8,0,50
\wait,50
\p,0,0,50
\wait,50
\i
\ret
