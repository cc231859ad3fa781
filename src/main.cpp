#include <string>

#include "exprlex/exprlex.hpp"

int main() {
    exprlex::tokenizer lexer;
    // The outcome of the run is not used; the tokens stay in lexer until exit.
    lexer.tokenize(std::string("_const+_const,_eval:no_diff_Var"));
    return 0;
}
