@@top
\sub,@@!quiet
@@!quiet
\halt
