@@top
\ok
\unknown
