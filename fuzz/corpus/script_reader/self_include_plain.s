@@!quiet
@@@main.s
@@@!dir\inc.s
plain a line

}}\a\b
