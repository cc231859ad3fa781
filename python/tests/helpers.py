"""Conversions the tests share: the C++ view's offsets, and the str form of a
bytes token worked out from its bytes, independently of the extension."""

import exprlex
from exprlex import Kind, Token


def has_body(kind, text):
    """Whether a token's text is a quoted body: a string, or an unterminated
    literal that is more than its lone quote."""
    return kind == Kind.string or (kind == Kind.string_error and text not in ("'", b"'"))


def view_offset(token):
    """The offset the C++ view (and exprlex-dump) gives: a body's first byte."""
    return token.offset + 1 if has_body(token.kind, token.text) else token.offset


def character_holding(text):
    """For each byte of the UTF-8 form of text, the index of its character."""
    out = []
    for index, ch in enumerate(text):
        out.extend([index] * len(ch.encode("utf-8")))
    return out


def str_form(text, token, holding=None):
    """The token of the str text that the bytes token of its UTF-8 form maps to:
    each span becomes the smallest run of whole characters that holds its bytes
    (holding: character_holding(text), for many tokens of one long text)."""
    if holding is None:
        holding = character_holding(text)

    def span(first, last):
        if last == first:
            at = holding[first] if first < len(holding) else len(text)
            return at, at
        return holding[first], holding[last - 1] + 1

    offset, end = span(token.offset, token.end)
    first = view_offset(token)
    text_first, text_last = span(first, first + len(token.text))
    return Token(token.kind, text[text_first:text_last], offset, end, token.escaped)


def source(token, data):
    """The bytes of data that a token of scan(data) says are its source."""
    return data[token.offset : token.end]


def owned(tokens):
    """What tokenize() gives for the tokens of scan(): up to and including the
    first failure, each string's text its value."""
    out = []
    for t in tokens:
        out.append((t.kind, t.value, t.offset, t.end))
        if t.is_failure:
            break
    return out


def fields(tokens):
    return [(t.kind, t.text, t.offset, t.end) for t in tokens]


__all__ = ["exprlex", "has_body", "view_offset", "character_holding", "str_form", "source", "owned", "fields"]
