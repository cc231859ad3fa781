/*
 * Checks the block classifiers in two steps. A test fills a block with a neutral byte, plants one
 * or two bytes at a chosen lane and calls expect_classifiers_agree, which compares the vector
 * classifiers with the portable one. The test then checks the portable masks bit by bit against
 * the plain character functions and pair_kind. The first step finds a classifier that differs from
 * the portable one, the second a mistake that they share.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "exprlex/bulk/classify.hpp"
#include "exprlex/bulk/classify_avx2.hpp"
#include "exprlex/bulk/classify_sse2.hpp"
#include "exprlex/chars.hpp"
#include "exprlex/scanner.hpp"

namespace detail = exprlex::detail;
namespace chars = exprlex::chars;

namespace {

// The comparison is a macro so that a failure names the mask that differs. The fields are listed
// by hand, so a mask added to block_masks goes unchecked until it gets a line here. The do-while
// makes the expansion a single statement.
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
#define EXPECT_SAME_CLOSERS(find, m)                                                 \
    do {                                                                             \
        EXPECT_EQ(find(block.data(), detail::comment_kind::line), (m).line_feed);    \
        EXPECT_EQ(find(block.data(), detail::comment_kind::block), (m).closer_star); \
    } while (false)

// Every classifier this machine runs gives the portable one's masks, and
// every finder of comment closers the closers among them.
void expect_classifiers_agree(const std::string& block) {
    // EXPECT_SAME_CLOSERS reads a variable called block from the place where it is used, so this
    // parameter has to keep its name.
    const detail::block_masks portable = detail::classify_portable(block.data());
    EXPECT_SAME_CLOSERS(detail::comment_closers_portable, portable);
#ifdef EXPRLEX_X86_BLOCKS
    const detail::block_masks sse2 = detail::sse2_path::classify(block.data());
    EXPECT_SAME_MASKS(sse2, portable);
    EXPECT_SAME_CLOSERS(detail::sse2_path::comment_closers, portable);
    // AVX2 code that was compiled in may still meet a processor without it, where calling it would
    // fault, so support is asked for at run time.
    if (detail::path_supported(detail::scan_path::avx2)) {
        const detail::block_masks avx2 = detail::avx2_path::classify(block.data());
        EXPECT_SAME_MASKS(avx2, portable);
        EXPECT_SAME_CLOSERS(detail::avx2_path::comment_closers, portable);
    }
#endif
}

// The index must stay below 64, since a larger shift is undefined.
bool bit(std::uint64_t mask, unsigned i) {
    return ((mask >> i) & 1) != 0;
}

// Each byte value in each lane of a block: the portable masks follow the
// character classes, and every other classifier gives the same masks.
TEST(Blocks, EveryByteInEveryLane) {
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        // Lane 64 is the byte just after the block. It has no bit of its own, but a pair that
        // starts in lane 63 has its second byte there.
        for (unsigned lane = 0; lane < 65; ++lane) {
            SCOPED_TRACE("byte " + std::to_string(code) + " in lane " + std::to_string(lane));
            // The filler '~' belongs to none of the classes, so a set bit can only come from the
            // planted byte. block_reach has to be at least 65 for lane 64 to exist.
            std::string block(detail::block_reach, '~');
            block[lane] = c;
            expect_classifiers_agree(block);
            // Here only the agreement of the classifiers can be checked, as a 64-bit mask has no
            // bit 64.
            if (lane == 64) {
                continue;
            }
            const detail::block_masks m = detail::classify_portable(block.data());
            // A dot counts as a word character as well as a possible number start, so a '.' must
            // set both masks.
            EXPECT_EQ(bit(m.word, lane), chars::is_alnum(c) || c == '_' || c == '.');
            EXPECT_EQ(bit(m.number_start, lane), chars::is_decimal(c) || c == '.');
            EXPECT_EQ(bit(m.exponent, lane), c == 'e' || c == 'E');
            EXPECT_EQ(bit(m.sign, lane), chars::is_sign_char(c));
            EXPECT_EQ(bit(m.blank, lane), chars::is_blank(c));
        }
    }
}

// Every pair of bytes that could form an operator, at every lane, the last
// one with its second byte after the block.
TEST(Blocks, PairsOfOperatorCharacters) {
    // Besides operator and comment characters the set holds a letter and a space, so pairs with an
    // ordinary second byte are tried too. Twelve characters in both places and 64 lanes make 9216
    // blocks.
    const std::string chars_to_try = "<>=!:+;&a /*";
    for (char c0 : chars_to_try) {
        for (char c1 : chars_to_try) {
            for (unsigned lane = 0; lane < 64; ++lane) {
                SCOPED_TRACE(std::string("\"") + c0 + c1 + "\" in lane " + std::to_string(lane));
                // The block is built anew for each lane, otherwise the bytes planted for the
                // previous lane would form pairs of their own.
                std::string block(detail::block_reach, '~');
                block[lane] = c0;
                block[lane + 1] = c1;
                expect_classifiers_agree(block);
                const detail::block_masks m = detail::classify_portable(block.data());
                EXPECT_EQ(bit(m.pair, lane),
                          detail::pair_kind(c0, c1) != exprlex::token_kind::none);
                EXPECT_EQ(bit(m.comment_slash, lane), c0 == '/' && (c1 == '/' || c1 == '*'));
                EXPECT_EQ(bit(m.closer_star, lane), c0 == '*' && c1 == '/');
                EXPECT_EQ(bit(m.block_slash, lane), c0 == '/' && c1 == '*');
            }
        }
    }
}

}  // namespace
