@@top
\done
