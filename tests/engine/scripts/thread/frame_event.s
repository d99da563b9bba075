@@top
\tw,4,-1
@@OnFrameEvent
\ev
\ret
