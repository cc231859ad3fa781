"""Two lexers of the exprlex grammar as Python programmers write them, the
peers of the benchmark: a loop over re.finditer, and PLY. Each hands out
(kind name, text, offset) for every token, a string's text its raw body and
its offset its opening quote, and an error's text the character and the next
one, as exprlex.scan does. They follow the grammar on every form the
benchmark's corpora hold; the benchmark checks them token for token first."""

import re

from ply import lex

# The kind each operator's text has; a lone operator character not listed is
# its own kind.
OPERATORS = {
    "<=": "less_equal", ">=": "greater_equal", "<>": "not_equal", "!=": "not_equal",
    "==": "equal", ":=": "assign", "<<": "shift_left", ">>": "shift_right",
    "<": "less", "=": "equal", ">": "greater", ";": "end_of_input", "&": "symbol", "|": "symbol",
}
for _c in "+-*/^,!()[]{}%:?":
    OPERATORS[_c] = _c

COMMENT = r"\#(?=[\s\S])[^\n]*\n?|//[^\n]*\n?|/\*[\s\S]*?(?:\*/|\Z)"
NUMBER = r"(?:\d+(?:\.\d*)?|\.\d*)(?:[eE][+-]?\d+)?"
SYMBOL = r"[A-Za-z][A-Za-z0-9_]*"
STRING = r"'[^'\\]*(?:\\[\s\S][^'\\]*)*'"
UNTERMINATED = r"'[\s\S]*"

TOKEN = re.compile(
    rf"""(?P<skip>[\x08-\x0d ]+|{COMMENT})
    |(?P<number>{NUMBER})
    |(?P<symbol>{SYMBOL})
    |(?P<string>{STRING})
    |(?P<string_error>{UNTERMINATED})
    |(?P<operator><=|>=|<>|!=|==|:=|<<|>>|[-+*/^<>=,!()\[\]{{}}%:?&|;])
    |(?P<error>[\s\S])""",
    re.VERBOSE,
)


def re_lexer(text):
    """The tokens of text from one re.finditer loop."""
    operators = OPERATORS
    for m in TOKEN.finditer(text):
        kind = m.lastgroup
        if kind == "skip":
            continue
        start = m.start()
        if kind == "operator":
            value = m.group()
            yield (operators[value], value, start)
        elif kind == "string":
            yield ("string", text[start + 1 : m.end() - 1], start)
        elif kind == "error":
            yield ("error", text[start : start + 2], start)
        elif kind == "string_error":
            yield ("string_error", text[start + 1 :] or "'", start)
        else:
            yield (kind, m.group(), start)


class _PlyRules:
    tokens = ("NUMBER", "SYMBOL", "STRING", "STRING_ERROR", "ERROR", "LESS_EQUAL", "GREATER_EQUAL",
              "NOT_EQUAL", "EQUAL", "ASSIGN", "SHIFT_LEFT", "SHIFT_RIGHT")
    literals = "+-*/^<>=,!()[]{}%:?&|;"
    t_ignore = " \t\n\r\x08\x0b\x0c"

    # Function rules are tried in this order, before the string rules.
    def t_COMMENT(self, t):
        return None

    def t_NUMBER(self, t):
        return t

    def t_STRING(self, t):
        t.value = t.value[1:-1]
        return t

    def t_STRING_ERROR(self, t):
        t.value = t.value[1:] or "'"
        return t

    t_COMMENT.__doc__ = COMMENT
    t_NUMBER.__doc__ = NUMBER
    t_STRING.__doc__ = STRING
    t_STRING_ERROR.__doc__ = UNTERMINATED

    t_SYMBOL = SYMBOL
    t_LESS_EQUAL = r"<="
    t_GREATER_EQUAL = r">="
    t_NOT_EQUAL = r"<>|!="
    t_EQUAL = r"=="
    t_ASSIGN = r":="
    t_SHIFT_LEFT = r"<<"
    t_SHIFT_RIGHT = r">>"

    def t_error(self, t):
        t.type = "ERROR"
        t.value = t.lexer.lexdata[t.lexpos : t.lexpos + 2]
        t.lexer.skip(1)
        return t


def ply_lexer():
    """A PLY lexer of the grammar; feed it with input(text) and iterate it."""
    return lex.lex(object=_PlyRules(), errorlog=lex.NullLogger())


def ply_kind(tok):
    """The kind name of a PLY token."""
    return OPERATORS[tok.type] if len(tok.type) == 1 else tok.type.lower()
