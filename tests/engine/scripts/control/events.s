@@top
\sub,@@work
\cal,after=1
\jmp,// returning to where @@work was called would leave @@work behind
@@retFar
\cal,jumped=jumped+1
\ret,@@top
@@end
@@work
\halt
\ret
@@OnFrameEvent
\cal,plain=plain+1
\ret
@@!OnFrameEvent
\cal,bang=bang+1
// a \go inside the event stays inside it
\go,@@inEvent
\cal,bang=bang+1000
@@inEvent
\cal,jumped=jumped+1
\ret
// returning to where @@work was called would leave @@work behind
@@retFar
\cal,jumped=jumped+1
\ret,@@top
@@end
