// Peak heap use of one run over a large text, per token, counted by replacing
// the global allocation functions in this program only.
#include <malloc.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "corpus.hpp"
#include "exprlex/exprlex.hpp"

namespace {

std::size_t live_bytes = 0;
std::size_t peak_bytes = 0;

}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    live_bytes += malloc_usable_size(p);
    if (live_bytes > peak_bytes) {
        peak_bytes = live_bytes;
    }
    return p;
}

void operator delete(void* p) noexcept {
    if (p != nullptr) {
        live_bytes -= malloc_usable_size(p);
        std::free(p);
    }
}

void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

int main(int argc, char** argv) {
    const std::string name = argc > 1 ? argv[1] : "expr";
    const std::size_t mib = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 64;
    const std::string text = bench::make_corpus(name, mib << 20);

    const std::size_t before = live_bytes;
    peak_bytes = live_bytes;
    exprlex::tokenizer lexer;
    const bool ok = lexer.tokenize(text);
    const std::size_t peak = peak_bytes - before;
    const std::size_t tokens = lexer.tokens().size();
    std::size_t heap_texts = 0;
    for (const exprlex::token& t : lexer.tokens()) {
        if (t.text.capacity() > 15) {
            ++heap_texts;
        }
    }
    std::printf("corpus %s: %zu bytes of text, %zu tokens, result %s\n", name.c_str(), text.size(),
                tokens, ok ? "true" : "false");
    std::printf("peak heap during the run: %zu bytes, %.1f bytes per token\n", peak,
                static_cast<double>(peak) / static_cast<double>(tokens));
    std::printf("sizeof(token) %zu; tokens whose text is on the heap: %zu\n",
                sizeof(exprlex::token), heap_texts);
    return 0;
}
