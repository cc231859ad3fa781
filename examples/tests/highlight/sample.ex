# Every family: operators, symbols, numbers, strings and errors.
total := price * 1.2e1 + 'fee\n' // line comment
	count <> 3 $ && /* block
comment */ (a >= b) | !c;
1..2 12else 'it\'s' ~ x
'unterminated
literal
