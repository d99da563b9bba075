// kiv demo: the first script the engine runs, from its label "@@top".
// Music that loops on its second bar, then a voice line over it.
@@reset
@@top
\scp,snd[0]
\l,"sound\music.ogg"
\p,1
\wait,4000
\scp,snd[1]
\l,"sound\voice.ogg"
\p,0
\wav,1
@@idle
\wait,60000
\jmp,@@idle
