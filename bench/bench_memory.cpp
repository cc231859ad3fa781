// Peak heap use of one run of the tokenizer over a large text, per token, and
// the scanner's allocations (none), counted by replacing the global allocation
// functions in this program only. Exits 1 if the scanner allocated.
#include <malloc.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "corpus.hpp"
#include "exprlex/exprlex.hpp"

namespace {

// These are plain integers with no lock, so the counts hold only while one thread allocates.
// Constant initialisation makes them ready before any static constructor can call new.
std::size_t live_bytes = 0;
std::size_t peak_bytes = 0;
std::size_t allocations = 0;

}  // namespace

// The library's default array and nothrow forms end up here as well, so they are counted too.
void* operator new(std::size_t n) {
    // malloc may return null for zero bytes, which the next test would take for a failure, while
    // new must return a distinct pointer.
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    ++allocations;
    // The block's real size is counted, not n, because delete can look up the same figure again
    // and the two then cancel out.
    live_bytes += malloc_usable_size(p);
    if (live_bytes > peak_bytes) {
        peak_bytes = live_bytes;
    }
    return p;
}

void operator delete(void* p) noexcept {
    if (p != nullptr) {
        // The size must be read before the block is freed.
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
    // Restarting the peak from the live count drops the growth of the text from the result and
    // keeps the later subtraction from going below zero.
    peak_bytes = live_bytes;
    exprlex::tokenizer lexer;
    const bool ok = lexer.tokenize(text);
    const std::size_t peak = peak_bytes - before;
    const std::size_t tokens = lexer.tokens().size();
    std::size_t heap_texts = 0;
    for (const exprlex::token& t : lexer.tokens()) {
        // A libstdc++ string keeps up to 15 characters inside itself, so a larger capacity means a
        // heap block.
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

    // The scanner allocates nothing at all, whatever the text.
    const std::size_t allocations_before = allocations;
    std::size_t views = 0;
    std::size_t viewed_bytes = 0;
    for (exprlex::token_view t : exprlex::scanner(text)) {
        ++views;
        viewed_bytes += t.text.size();
    }
    const std::size_t scanner_allocations = allocations - allocations_before;
    std::printf("scanner: %zu views of %zu bytes, %zu allocations, sizeof(scanner) %zu\n", views,
                viewed_bytes, scanner_allocations, sizeof(exprlex::scanner));
    return scanner_allocations == 0 ? 0 : 1;
}
