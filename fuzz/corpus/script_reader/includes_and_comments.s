@@top
\a 1\b 2 // c
@@@dir\inc.s
/* block
*/\m "x\y" {p\q}
