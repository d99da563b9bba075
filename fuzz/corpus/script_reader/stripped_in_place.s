@@start
	\a 1 // note
\b "x//y" /* c
still •\ */\c
\m •//d
\n •/*e*/last•