// Stage 1 of the bulk path: the class masks of a block. The reference
// classifier follows the character classes and the rules of comments and
// operators for every byte value, and every other classifier this machine
// runs gives its masks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "exprlex/bulk/classify.hpp"
#include "exprlex/bulk/classify_avx2.hpp"
#include "exprlex/bulk/classify_sse2.hpp"
#include "exprlex/chars.hpp"
#include "exprlex/scanner.hpp"
#include "lex_check.hpp"
#include "machine_paths.hpp"

namespace detail = exprlex::detail;
namespace chars = exprlex::chars;
using detail::comment_kind;

namespace classify_test {
namespace {

#define EXPECT_SAME_MASKS(a, b)                          \
    do {                                                 \
        EXPECT_EQ((a).word, (b).word);                   \
        EXPECT_EQ((a).number_start, (b).number_start);   \
        EXPECT_EQ((a).underscore, (b).underscore);       \
        EXPECT_EQ((a).dot, (b).dot);                     \
        EXPECT_EQ((a).exponent, (b).exponent);           \
        EXPECT_EQ((a).sign, (b).sign);                   \
        EXPECT_EQ((a).blank, (b).blank);                 \
        EXPECT_EQ((a).quote, (b).quote);                 \
        EXPECT_EQ((a).backslash, (b).backslash);         \
        EXPECT_EQ((a).hash, (b).hash);                   \
        EXPECT_EQ((a).comment_slash, (b).comment_slash); \
        EXPECT_EQ((a).closer_star, (b).closer_star);     \
        EXPECT_EQ((a).block_slash, (b).block_slash);     \
        EXPECT_EQ((a).line_feed, (b).line_feed);         \
        EXPECT_EQ((a).pair, (b).pair);                   \
    } while (false)

// A finder of comment closers gives the closer masks of the classes.
template <class Path>
void expect_same_closers(const std::string& block, const detail::block_masks& m) {
    EXPECT_EQ(Path::comment_closers(block.data(), comment_kind::line), m.line_feed);
    EXPECT_EQ(Path::comment_closers(block.data(), comment_kind::block), m.closer_star);
}

// Every classifier this machine runs gives the reference masks, and every
// finder of comment closers the closers among them.
detail::block_masks expect_classifiers_agree(const std::string& block) {
    const detail::block_masks reference = detail::classify_portable(block.data());
    const detail::block_masks sliced = detail::portable_path::classify(block.data());
    EXPECT_SAME_MASKS(sliced, reference);
    expect_same_closers<detail::portable_path>(block, reference);
#ifdef EXPRLEX_SSE2_BLOCKS
    const detail::block_masks sse2 = detail::sse2_path::classify(block.data());
    EXPECT_SAME_MASKS(sse2, reference);
    expect_same_closers<detail::sse2_path>(block, reference);
#endif
#ifdef EXPRLEX_AVX2_BLOCKS
    if (machine_paths::has(detail::scan_path::avx2)) {
        const detail::block_masks avx2 = detail::avx2_path::classify(block.data());
        EXPECT_SAME_MASKS(avx2, reference);
        expect_same_closers<detail::avx2_path>(block, reference);
    }
#endif
    return reference;
}

bool bit(std::uint64_t mask, unsigned i) {
    return ((mask >> i) & 1) != 0;
}

// Each byte value in each lane of a block, the others a byte of no class:
// the masks follow the character classes.
TEST(Classify, EveryByteInEveryLane) {
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        for (unsigned lane = 0; lane < 65; ++lane) {
            SCOPED_TRACE("byte " + std::to_string(code) + " in lane " + std::to_string(lane));
            std::string block(detail::block_reach, '~');
            block[lane] = c;
            const detail::block_masks m = expect_classifiers_agree(block);
            if (lane == 64) {
                continue;
            }
            EXPECT_EQ(bit(m.word, lane), chars::is_alnum(c) || c == '_' || c == '.');
            EXPECT_EQ(bit(m.number_start, lane), chars::is_decimal(c) || c == '.');
            EXPECT_EQ(bit(m.underscore, lane), c == '_');
            EXPECT_EQ(bit(m.dot, lane), c == '.');
            EXPECT_EQ(bit(m.exponent, lane), chars::is_alpha(c) && chars::same_letter('e', c));
            EXPECT_EQ(bit(m.sign, lane), chars::is_sign_char(c));
            EXPECT_EQ(bit(m.blank, lane), chars::is_blank(c));
            EXPECT_EQ(bit(m.quote, lane), c == '\'');
            EXPECT_EQ(bit(m.backslash, lane), c == '\\');
            EXPECT_EQ(bit(m.hash, lane), c == '#');
            EXPECT_EQ(bit(m.line_feed, lane), c == '\n');
        }
    }
}

// Every pair of byte values, at the first lane and at the last, whose second
// byte is the one after the block: the pair masks follow the rules of
// operators and comments.
TEST(Classify, EveryPairOfBytes) {
    for (int code0 = 0; code0 < 256; ++code0) {
        for (int code1 = 0; code1 < 256; ++code1) {
            const char c0 = static_cast<char>(code0);
            const char c1 = static_cast<char>(code1);
            for (const unsigned lane : {0u, 63u}) {
                SCOPED_TRACE("bytes " + std::to_string(code0) + " " + std::to_string(code1) +
                             " in lane " + std::to_string(lane));
                std::string block(detail::block_reach, '~');
                block[lane] = c0;
                block[lane + 1] = c1;
                const detail::block_masks m = expect_classifiers_agree(block);
                const comment_kind opens = detail::comment_opens(c0, c1).kind;
                EXPECT_EQ(bit(m.pair, lane),
                          detail::pair_kind(c0, c1) != exprlex::token_kind::none);
                EXPECT_EQ(bit(m.comment_slash, lane), c0 == '/' && opens != comment_kind::none);
                EXPECT_EQ(bit(m.block_slash, lane), opens == comment_kind::block);
                EXPECT_EQ(bit(m.closer_star, lane),
                          detail::comment_closes(c0, c1, comment_kind::block));
                if (HasFailure()) {
                    return;
                }
            }
        }
    }
}

// A text's last bytes, stored by a path for its classifier: the same bytes
// as a plain copy with blanks after it, and the same masks, for every length
// up to a block, every byte value at either end, at the very end of a heap
// block of their own so that a read past them is reported.
template <class Path>
void expect_stored_tail(const std::string& text, const char* name) {
    SCOPED_TRACE(name);
    constexpr std::size_t size = 2 * detail::block_size + 16;
    alignas(64) char want[size];
    std::memset(want, ' ', size);
    std::memcpy(want, text.data(), text.size());
    const detail::block_masks reference = detail::classify_portable(want);
    const lex_check::exact_copy exact(text);
    alignas(64) char got[size];
    std::memset(got, ' ', size);
    Path::store_tail(got, exact.view().data(), text.size());
    EXPECT_EQ(std::string(got, size), std::string(want, size));
    const detail::block_masks m =
        text.size() <= 32 ? Path::classify_stored_half(got) : Path::classify_stored(got);
    EXPECT_SAME_MASKS(m, reference);
}

TEST(Classify, StoredTailsOfEveryLength) {
    std::mt19937 random(7);
    for (std::size_t n = 1; n <= detail::block_size; ++n) {
        for (int trial = 0; trial < 2 * 256 + 64; ++trial) {
            std::string text(n, '\0');
            for (char& c : text) {
                c = static_cast<char>(random());
            }
            // Every byte value at the first and the last place, then random ones.
            if (trial < 256) {
                text.back() = static_cast<char>(trial);
            } else if (trial < 512) {
                text.front() = static_cast<char>(trial);
            }
            SCOPED_TRACE("length " + std::to_string(n) + ", \"" + lex_check::show(text) + "\"");
            expect_stored_tail<detail::portable_path>(text, "portable");
#ifdef EXPRLEX_SSE2_BLOCKS
            expect_stored_tail<detail::sse2_path>(text, "sse2");
#endif
#ifdef EXPRLEX_AVX2_BLOCKS
            if (machine_paths::has(detail::scan_path::avx2)) {
                expect_stored_tail<detail::avx2_path>(text, "avx2");
            }
#endif
            if (HasFailure()) {
                return;
            }
        }
    }
}

// The exponent letters of the masks are those the plain number scanner
// takes, which it matches with the case folding of same_letter.
TEST(Classify, ExponentLettersAreWhatSameLetterMatches) {
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        EXPECT_EQ(detail::is_exponent_letter(c), chars::is_alpha(c) && chars::same_letter('e', c))
            << code;
    }
}

}  // namespace
}  // namespace classify_test
