// Tokenizes one expression and checks the outcome; exits 0 when all is as expected.
#include <exprlex/exprlex.hpp>

#include <cstdio>
#include <string>

int main() {
    const std::string text = "total := price * 1.2e1 + 'fee'\n$";
    exprlex::tokenizer lexer;
    const bool ok = lexer.tokenize(text);
    const exprlex::token& last = lexer.tokens().back();
    const exprlex::position at = exprlex::locate(text, last.offset);
    std::printf("%zu tokens, last is %s at %zu:%zu\n", lexer.tokens().size(),
                exprlex::kind_name(last.kind), at.line, at.column);
    // The eight tokens are total, :=, price, *, 1.2e1, +, the string and the error token.
    const bool as_expected = !ok && lexer.tokens().size() == 8 &&
                             last.kind == exprlex::token_kind::error && at.line == 2 &&
                             at.column == 1;
    return as_expected ? 0 : 1;
}
