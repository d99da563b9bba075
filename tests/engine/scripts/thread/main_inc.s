@@top
\sub,@@part
\done
@@@inc_part.s
