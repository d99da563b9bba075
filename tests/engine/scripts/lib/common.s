@@common
@@@inner.s
\ret
