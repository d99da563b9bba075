@@part
\unknown
\ret
