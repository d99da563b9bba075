@@top
\s
\err
\s
