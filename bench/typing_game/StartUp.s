// The frame-work measurement's game: a message window types two lines of
// Japanese text with ruby, page after page, while a sprite glides back and
// forth across a background. Every frame types and moves.
@@reset
@@top
\gvar,img,bg,sprite
\gvar,msg,win
\scp,bg
\l,"rect,0,0,800,600,$ff204080"
\p,0,0,0,0
\e,1
\scp,sprite
\l,"rect,0,0,96,96,$ffffc000"
\p,40,160,10,0
\e,1
\scp,win
\p,40,380,20,0
\ts,0,0,720,200
\e,1
@@page
\scp,sprite
\mm,1
\p,660,160,10,3000
\scp,win
\tp,0,16
\t,{[spd,40][s,26,26]}
\t,「おはよう。今日は
\orb,"星祭","ほしまつり"
\t,の日だね。
\n
\t,　夜になったら、丘の上で一緒に空を見よう」
\msg
\scp,win
\cc
\scp,sprite
\p,40,160,10,3000
\scp,win
\tp,0,16
\t,{[spd,40][s,26,26]}
\t,「流れ星を見つけたら、願いごとをひとつだけ
\n
\t,　言っていいんだって」
\msg
\scp,win
\cc
\jmp,@@page
