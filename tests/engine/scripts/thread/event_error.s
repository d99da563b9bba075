@@top
\tw,4,-1
@@OnFrameEvent
\err
\tick
\ret
