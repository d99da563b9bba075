@@top
\tw,4,-1
@@OnFrameEvent
\ri,99
\tick
\loop,@@OnFrameEvent
