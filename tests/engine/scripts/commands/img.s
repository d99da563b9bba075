// Scenes of the image commands: each label ends waiting for a click (or in a
// timed wait the test steps through); the test checks the widgets and the
// results it left.
@@top
\halt

// A background and a sprite; the sprite fades in and walks right with an
// ease-out, its size and position asked once it is under way.
@@scene
\gvar,img,bg,chara
\scp,bg
\l,"bg.png"
\e,1
\scp,chara
\l,"chara.b"
\e,1
\p,20,30,5,0
\mm,3
\a,0,0
\a,255,100
\p,220,30,5,200
\m,"walk"
\wait,300
\?wh
\halt

@@position
\scp,chara
\alg,1,1
\?p,0,2
\halt

@@motion
\scp,chara
\?m
\halt

// The wait icons: the first glides to the right over 100 ms while its
// motion is set by name; the second shows a rectangle.
@@cursor
\gvar,csr,icon
\gvar,scsr,event
\scp,icon
\l,"chara.b"
\e,1
\mm,1
\p,0,0,0,0
\p,100,0,0,100
\m,"walk"
\scp,event
\l,"rect,0,0,40,20,$ff00ff00"
\e,1
\wait,200
\scp,icon
\?p,0,0
\halt

// A sprite whose picture is missing stops the script with the load error.
@@missing
\gvar,img,ghost
\scp,ghost
\l,"ghost.png"
\gvar,int,after
\halt

// A 32 x 16 sprite at (100, 50) asked on its edges (which belong to it)
// and just past them, then under a second,
// mouse-opaque sprite laid over its right half.
@@hit
\gvar,img,spr,cover
\gvar,int,inLeft,inRight,outRight,outBelow,covered,uncovered
\scp,spr
\l,"chara.b"
\e,1
\p,100,50,0,0
\ss,0,0,32,16
\wait,20
\?hit,100,50
\cal,inLeft=ResultInt
\?hit,132,66
\cal,inRight=ResultInt
\?hit,133,60
\cal,outRight=ResultInt
\?hit,110,67
\cal,outBelow=ResultInt
\scp,cover
\l,"chara.b"
\e,1
\p,116,50,1,0
\ss,0,0,32,16
\mi,1
\wait,20
\scp,spr
\?hit,120,55
\cal,covered=ResultInt
\?hit,105,55
\cal,uncovered=ResultInt
\halt

// A button waited for with \btn.
@@button
\gvar,btn,ok
\gvar,int,after
\scp,ok
\l,"rect,0,0,200,100,$ff00c000"
\p,300,250,10,0
\ss,0,0,200,100
\e,1
\btn,0
\cal,after=1
\halt
