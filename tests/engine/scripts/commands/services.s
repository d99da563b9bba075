// Scenes of the input, key-binding, effect, camera and log objects: each
// label ends waiting for a click (the test's \halt); the test steps frames
// and checks what the label left.
@@top
\halt

// Return bound to a click; the script presses it itself and waits. The key
// reaches the program's own window at the next poll, and the binding ends
// the wait.
@@keys
\dcl,int,answered
\gvar,skey,keys
\gvar,inp,in
\scp,keys
\a,13,"click","",0
\scp,in
\sk,131085
\halt
\cal,answered=1
\halt

// Escape bound to a click, pressed by the player.
@@playerkey
\dcl,int,escaped
\gvar,skey,pkeys
\scp,pkeys
\a,27,"click","",0
\halt
\cal,escaped=1
\halt

// The whole screen frozen and faded out over 100 ms.
@@fadeout
\gvar,eff,fx
\scp,fx
\c
\fdo,0,100
\halt

// And faded back in to the live scene over 100 ms.
@@fadein
\gvar,eff,fx2
\scp,fx2
\fdi,0,100
\halt

@@fadeask
\dcl,int,frozen
\gvar,eff,fx3
\scp,fx3
\?c
\cal,frozen=ResultInt
\halt

// The camera glides over 100 ms to a centre of (500, 400), zoomed to 200 %
// and turned by 90 degrees.
@@camera
\gvar,cam,camera
\scp,camera
\mm,1
\p3,500,400,200,200,90,100
\halt

@@camread
\dcl,int,cx,cy,zx,zy,angle
\gvar,cam,camera2
\scp,camera2
\?p3
\cal,cx=ResultInt[0],cy=ResultInt[1],zx=ResultInt[2],zy=ResultInt[3],angle=ResultInt[4]
\halt

// Two pages of a message window committed to the log: the speaker and the
// voice volume kept across the page clear, the second page ending in a
// line break.
@@window
\gvar,msg,win
\scp,win
\ac,"Alice"
\wv,180
\t,The first page.
\lg
\cc
\t,The second page.
\n
\lg
\halt

@@logread
\dcl,int,entries,volume
\dcl,str,newest,speaker,older
\gvar,log,lg
\scp,lg
\?c
\cal,entries=ResultInt
\?o,0
\cal,newest=ResultStr[1],speaker=ResultStr[0],volume=ResultInt[0]
\?o,1
\cal,older=ResultStr[1]
\halt
