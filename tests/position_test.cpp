#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "exprlex/exprlex.hpp"

using namespace std::string_literals;

namespace position_test {
namespace {

TEST(Locate, LinesAndByteColumns) {
    // Both count from 1, and columns count bytes: the two-byte letter in the "caf" row puts x, at
    // offset 6, in column 7. A line feed belongs to the line it ends, and offset 99 in "abc" is
    // held to the end, column 4.
    const struct {
        std::string text;
        std::size_t offset;
        std::size_t line;
        std::size_t column;
    } rows[] = {
        {"", 0, 1, 1},     {"abc", 0, 1, 1},           {"abc", 2, 1, 3},
        {"abc", 3, 1, 4},  {"abc", 99, 1, 4},          {"a\nb", 1, 1, 2},
        {"a\nb", 2, 2, 1}, {"a\n\n\nb", 4, 4, 1},      {"a\r\nb", 3, 2, 1},
        {"\tx", 1, 1, 2},  {"caf\xc3\xa9 x", 6, 1, 7}, {"one\ntwo\nthree", 12, 3, 5},
        {"\n", 1, 2, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE("offset " + std::to_string(r.offset) + " in \"" + r.text + "\"");
        const exprlex::position p = exprlex::locate(r.text, r.offset);
        EXPECT_EQ(p.line, r.line);
        EXPECT_EQ(p.column, r.column);
    }
}

// Positions of the tokens of a run, as a user would report them.
TEST(Locate, TokenOffsets) {
    const std::string text = "a +\n  b\n\n# c\n  'd'";
    exprlex::tokenizer lexer;
    ASSERT_TRUE(lexer.tokenize(text));
    const std::size_t want[][2] = {{1, 1}, {1, 3}, {2, 3}, {5, 4}};
    ASSERT_EQ(lexer.tokens().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const exprlex::position p = exprlex::locate(text, lexer.tokens()[i].offset);
        EXPECT_EQ(p.line, want[i][0]) << i;
        EXPECT_EQ(p.column, want[i][1]) << i;
    }
    const exprlex::position end = exprlex::locate(text, lexer.end_token().offset);
    EXPECT_EQ(end.line, 5u);
    EXPECT_EQ(end.column, 6u);
}

// The index answers as locate does for every offset of texts with every kind
// of line break placement, and one past the end.
TEST(LineIndex, AgreesWithLocateEverywhere) {
    // The s suffix on the last text keeps its leading NUL, which would otherwise end the string at
    // once.
    for (const std::string& text :
         std::vector<std::string>{"", "\n", "\n\n", "abc", "a\nb", "a\n", "\nab\r\n\ncd\n\n",
                                  "one\ntwo\nthree", "\0\n\xff\n"s}) {
        SCOPED_TRACE(text);
        const exprlex::line_index index(text);
        // Goes two offsets beyond the end, where both must still agree.
        for (std::size_t offset = 0; offset <= text.size() + 2; ++offset) {
            const exprlex::position want = exprlex::locate(text, offset);
            const exprlex::position got = index.locate(offset);
            EXPECT_EQ(got.line, want.line) << offset;
            EXPECT_EQ(got.column, want.column) << offset;
        }
    }
}

TEST(LineIndex, LinesWithoutTheirLineFeeds) {
    // Line feeds plus one give the line count, so an empty text has one line and a final line feed
    // opens an empty one. A carriage return stays in its line.
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } rows[] = {
        {"", {""}},
        {"abc", {"abc"}},
        {"a\nbc\n", {"a", "bc", ""}},
        {"\n\r\n x", {"", "\r", " x"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        const exprlex::line_index index(r.text);
        ASSERT_EQ(index.line_count(), r.lines.size());
        for (std::size_t n = 1; n <= r.lines.size(); ++n) {
            EXPECT_EQ(index.line(n), r.lines[n - 1]) << n;
        }
        // Line numbers outside 1 to line_count give an empty text, which looks just like an empty
        // line; only the count tells them apart.
        EXPECT_EQ(index.line(0), "");
        EXPECT_EQ(index.line(r.lines.size() + 1), "");
    }
}

// A decoder written from the definition of UTF-8, byte arithmetic and the
// limits of each length, to hold the sequence table to.
std::size_t reference_sequence(const std::string& s) {
    if (s.empty()) {
        return 0;
    }
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    std::size_t n = b(0) < 0x80         ? 1
                    : (b(0) >> 5) == 6  ? 2
                    : (b(0) >> 4) == 14 ? 3
                    : (b(0) >> 3) == 30 ? 4
                                        : 0;
    if (n == 0 || s.size() < n) {
        return 0;
    }
    std::uint32_t cp = n == 1 ? b(0) : b(0) & (0x7fu >> n);
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) >> 6) != 2) {
            return 0;
        }
        cp = cp << 6 | (b(i) & 0x3fu);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool surrogate = cp >= 0xd800 && cp <= 0xdfff;
    return cp >= least[n] && cp <= 0x10ffff && !surrogate ? n : 0;
}

// Every lead byte with every second byte, every three-byte form, and the
// four-byte forms over their second byte, each cut short too.
TEST(TextUnits, SequenceLengthsAgreeWithTheDefinition) {
    std::string s(4, '\0');
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned b = 0; b < 256; ++b) {
            s[0] = static_cast<char>(a);
            s[1] = static_cast<char>(b);
            for (unsigned c : {0x00u, 0x7fu, 0x80u, 0xbfu, 0xc0u}) {
                s[2] = static_cast<char>(c);
                for (unsigned d : {0x41u, 0x80u, 0xbfu, 0xffu}) {
                    s[3] = static_cast<char>(d);
                    for (std::size_t length = 1; length <= 4; ++length) {
                        const std::string text = s.substr(0, length);
                        ASSERT_EQ(exprlex::utf8_sequence_length(text), reference_sequence(text))
                            << std::hex << a << ' ' << b << ' ' << c << ' ' << d << " of "
                            << length;
                    }
                }
            }
        }
    }
    EXPECT_EQ(exprlex::utf8_sequence_length(""), 0u);
}

TEST(TextUnits, CountsByTheOneRule) {
    const struct {
        std::string text;
        std::size_t code_points;
        std::size_t utf16;
    } rows[] = {
        {"", 0, 0},
        {"a + b", 5, 5},
        {"caf\xc3\xa9", 4, 4},       // two bytes, one character
        {"\xe2\x82\xac 1", 3, 3},    // a three-byte euro sign
        {"\xf0\x9f\x98\x80", 1, 2},  // above U+FFFF: a surrogate pair
        {"\xc3", 1, 1},              // cut short: one replacement
        {"\xe2\x82", 2, 2},          // one for each byte
        {"\xc0\xaf", 2, 2},          // overlong
        {"\xed\xa0\x80", 3, 3},      // a surrogate's encoding
        {"\xf4\x90\x80\x80", 4, 4},  // past U+10FFFF
        {"\x80\xbf\xff\xfe", 4, 4},  // no lead at all
        {"abcdefgh\xc3\xa9ijklmnop\xf0\x9f\x98\x80q", 19, 20},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(exprlex::count_units(r.text, exprlex::text_unit::bytes), r.text.size());
        EXPECT_EQ(exprlex::count_units(r.text, exprlex::text_unit::code_points), r.code_points);
        EXPECT_EQ(exprlex::count_units(r.text, exprlex::text_unit::utf16), r.utf16);
    }
}

// The units before each offset, found character by character: an offset
// inside a character's bytes counts it whole, but for bytes, which offsets are.
std::vector<std::size_t> reference_map(const std::string& text, exprlex::text_unit unit) {
    std::vector<std::size_t> units(text.size() + 1, 0);
    std::size_t at = 0;
    std::size_t count = 0;
    while (at < text.size()) {
        const std::size_t n = exprlex::utf8_sequence_length(std::string_view(text).substr(at));
        const std::size_t length = n == 0 ? 1 : n;
        count += unit == exprlex::text_unit::utf16 && n == 4 ? 2 : 1;
        for (std::size_t i = 1; i <= length; ++i) {
            units[at + i] = unit == exprlex::text_unit::bytes ? at + i : count;
        }
        at += length;
    }
    return units;
}

// The map as it was first written, a byte at a time but for whole ASCII
// words, to hold the word-at-a-time map to, call for call.
class byte_map {
  public:
    byte_map(std::string_view text, exprlex::text_unit unit) : text_(text), unit_(unit) {}

    std::size_t operator()(std::size_t offset) {
        offset = std::min(offset, text_.size());
        if (unit_ == exprlex::text_unit::bytes) {
            return offset;
        }
        if (offset < position_) {
            if (offset > last_start_) {
                return units_;
            }
            position_ = 0;
            units_ = 0;
            last_start_ = 0;
        }
        while (position_ < offset) {
            last_start_ = position_;
            const std::size_t n = exprlex::utf8_sequence_length(text_.substr(position_));
            units_ += unit_ == exprlex::text_unit::utf16 && n == 4 ? 2 : 1;
            position_ += n == 0 ? 1 : n;
        }
        return units_;
    }

  private:
    std::string_view text_;
    exprlex::text_unit unit_;
    std::size_t position_ = 0;
    std::size_t units_ = 0;
    std::size_t last_start_ = 0;
};

// A copy of text in a block of exactly its size, so that the sanitizers see
// any read past its end.
std::unique_ptr<char[]> exact_copy(const std::string& text) {
    std::unique_ptr<char[]> copy(new char[text.size()]);
    std::copy(text.begin(), text.end(), copy.get());
    return copy;
}

constexpr exprlex::text_unit counted_units[] = {exprlex::text_unit::code_points,
                                                exprlex::text_unit::utf16};

// Maps every offset of text in order, each twice, and then one past the end,
// against the reference.
void expect_every_offset(const std::string& text) {
    const std::unique_ptr<char[]> copy = exact_copy(text);
    const std::string_view view(copy.get(), text.size());
    for (const exprlex::text_unit unit : counted_units) {
        byte_map want(view, unit);
        exprlex::unit_map got(view, unit);
        for (std::size_t offset = 0; offset <= text.size() + 1; ++offset) {
            const std::size_t expected = want(offset);
            ASSERT_EQ(got(offset), expected) << "offset " << offset;
            ASSERT_EQ(got(offset), expected) << "offset " << offset << " again";
        }
    }
}

// Texts of 40 bytes in which one byte at every position takes every value,
// amid ASCII and amid whole characters of each length, so that every value
// falls at every place of an eight-byte word and of a character.
TEST(TextUnits, EveryByteValueAtEveryPlace) {
    const std::vector<std::string> backgrounds = {
        std::string(40, 'x'),
        [] {
            std::string s;
            while (s.size() < 40) {
                s += "\xc3\xa9";
            }
            return s;
        }(),
        [] {
            std::string s = "a";
            while (s.size() < 40) {
                s += "\xe5\xad\x97";
            }
            return s.substr(0, 40);
        }(),
        [] {
            std::string s = "ab";
            while (s.size() < 40) {
                s += "\xf0\x9d\x91\xa5";
            }
            return s.substr(0, 40);
        }(),
        "x = \xc3\xa9t\xe5\xad\x97 + 'y\xf0\x9d\x91\xa5z' \xc3\xbc\xc3\x9f 12 / \xd0\xb6\xce\xbb",
    };
    for (const std::string& background : backgrounds) {
        for (std::size_t at = 0; at < background.size(); ++at) {
            for (unsigned value = 0; value < 256; ++value) {
                std::string text = background;
                text[at] = static_cast<char>(value);
                SCOPED_TRACE(::testing::Message() << "byte " << at << " = " << std::hex << value
                                                  << " in " << background);
                expect_every_offset(text);
                if (::testing::Test::HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

// Every lead byte with every byte after it, at every place of two words,
// followed by continuation bytes, and cut short by the end of the text.
TEST(TextUnits, EveryLeadWithEverySecondByte) {
    for (std::size_t at = 0; at < 16; ++at) {
        for (unsigned lead = 0xc0; lead < 256; ++lead) {
            for (unsigned second = 0; second < 256; ++second) {
                std::string text(at, 'q');
                text += static_cast<char>(lead);
                text += static_cast<char>(second);
                text +=
                    "\x80\xbf"
                    "abcdefghijklmnop";
                SCOPED_TRACE(::testing::Message()
                             << std::hex << lead << ' ' << second << " at " << std::dec << at);
                expect_every_offset(text);
                expect_every_offset(text.substr(0, at + 3));
                if (::testing::Test::HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

// Random texts of ASCII runs long and short, whole characters and stray,
// overlong, surrogate and cut-off bytes, mapped at every offset in order,
// then at offsets in any order, call for call against the reference.
TEST(TextUnits, MapsEveryOffsetOfRandomTexts) {
    std::mt19937 random(20270101);
    const std::vector<std::string> pieces = {
        "a",
        "x + y ",
        "abcdefghijklmnopq",
        "abcdefghijklmnopqrstuvwxyz0123456789",
        "\xc3\xa9",
        "\xe2\x82\xac",
        "\xf0\x9f\x98\x80",
        "\xf4\x8f\xbf\xbf",
        "\xe0\xa0\x80",
        "\xed\x9f\xbf",
        "\xf0\x90\x80\x80",
        "\xc2\x80",
        "\xc3",
        "\xe2\x82",
        "\xf0\x9f\x98",
        "\x80",
        "\xbf",
        "\xed\xa0\x80",
        "\xe0\x80\x80",
        "\xf0\x80\x80\x80",
        "\xf4\x90\x80\x80",
        "\xc0\x80",
        "\xc1\xbf",
        "\xf5\x80\x80\x80",
        "\xff",
        "\xfe",
        "\n",
    };
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) {
            text += pieces[random() % pieces.size()];
        }
        SCOPED_TRACE(text);
        const std::unique_ptr<char[]> copy = exact_copy(text);
        const std::string_view view(copy.get(), text.size());
        for (const exprlex::text_unit unit :
             {exprlex::text_unit::bytes, exprlex::text_unit::code_points,
              exprlex::text_unit::utf16}) {
            const std::vector<std::size_t> want = reference_map(text, unit);
            exprlex::unit_map in_order(view, unit);
            for (std::size_t offset = 0; offset <= text.size(); ++offset) {
                ASSERT_EQ(in_order(offset), want[offset]) << "offset " << offset;
                ASSERT_EQ(in_order(offset), want[offset]) << "offset " << offset << " again";
            }
            EXPECT_EQ(in_order(text.size() + 5), want.back());
            // Steps forward of any length, and back, as callers make them.
            byte_map reference(view, unit);
            exprlex::unit_map any_order(view, unit);
            std::size_t offset = 0;
            for (int i = 0; i < 40; ++i) {
                offset = random() % 4 == 0 ? random() % (text.size() + 2) : offset + random() % 20;
                ASSERT_EQ(any_order(offset), reference(offset)) << "offset " << offset;
            }
        }
    }
}

// ASCII runs that end just before, at and just past where the map looks
// ahead to from a walk, between characters of each length and a stray byte,
// mapped at every offset in order and then stepping back and forth.
TEST(TextUnits, AsciiRunsAroundTheLookAhead) {
    std::mt19937 random(20270102);
    for (const char* const other : {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xff"}) {
        for (const std::size_t run : {7, 8, 9, 250, 255, 256, 257, 263, 511, 512, 513}) {
            const std::string text = std::string(run, 'a') + other + std::string(run, 'b') + other +
                                     std::string(run / 2, 'c');
            SCOPED_TRACE(text.size());
            expect_every_offset(text);
            const std::unique_ptr<char[]> copy = exact_copy(text);
            const std::string_view view(copy.get(), text.size());
            for (const exprlex::text_unit unit : counted_units) {
                byte_map reference(view, unit);
                exprlex::unit_map got(view, unit);
                std::size_t offset = 0;
                for (int i = 0; i < 200; ++i) {
                    const std::size_t step = random() % 300;
                    offset = random() % 3 == 0 && offset >= step ? offset - step : offset + step;
                    ASSERT_EQ(got(offset), reference(offset)) << "offset " << offset;
                }
            }
        }
    }
}

// The UTF-8 of code point c.
std::string encode(std::uint32_t c) {
    std::string out;
    const auto add = [&out](std::uint32_t byte) { out += static_cast<char>(byte); };
    if (c < 0x80) {
        add(c);
    } else if (c < 0x800) {
        add(0xc0 | c >> 6);
        add(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        add(0xe0 | c >> 12);
        add(0x80 | (c >> 6 & 0x3f));
        add(0x80 | (c & 0x3f));
    } else {
        add(0xf0 | c >> 18);
        add(0x80 | (c >> 12 & 0x3f));
        add(0x80 | (c >> 6 & 0x3f));
        add(0x80 | (c & 0x3f));
    }
    return out;
}

// Well-formed UTF-8 of size bytes as JavaScript's encoder writes it: ASCII
// in runs, characters of two, three and four bytes from all over their
// ranges and at their limits, and lone surrogates as U+FFFD.
std::string well_formed_text(std::mt19937& random, std::size_t size) {
    const auto pick = [&random](std::uint32_t low, std::uint32_t high) {
        return low + static_cast<std::uint32_t>(random() % (high - low + 1));
    };
    std::string text;
    while (text.size() < size) {
        std::string c;
        switch (random() % 9) {
            case 0: c = std::string(random() % 20, 'a'); break;
            case 1:
            case 2: c = encode(pick(0, 0x7f)); break;
            case 3: c = encode(pick(0x80, 0x7ff)); break;
            case 4: c = encode(random() % 2 ? pick(0x800, 0xd7ff) : pick(0xe000, 0xffff)); break;
            case 5: c = encode(pick(0x10000, 0x10ffff)); break;
            case 6: c = encode(0xfffd); break;
            default: {
                const std::uint32_t limits[] = {0x7f,   0x80,   0x7ff,   0x800,    0xd7ff,
                                                0xe000, 0xffff, 0x10000, 0x10ffff, 0xfeff};
                c = encode(limits[random() % 10]);
            }
        }
        // What does not fit is made up with ASCII.
        text += c.size() <= size - text.size() ? c : std::string(size - text.size(), 'z');
    }
    return text;
}

// The fast count of well-formed UTF-8 gives unit_map's units and where each
// offset's character begins, at every offset in order, then at offsets
// forward and back, and after skips a caller makes over ASCII, in buffers
// of exactly the text's size.
TEST(TextUnits, WellFormedCountAgreesWithTheMap) {
    std::mt19937 random(20270103);
    std::vector<std::size_t> sizes;
    for (std::size_t size = 0; size <= 40; ++size) {
        for (int i = 0; i < 25; ++i) {
            sizes.push_back(size);
        }
    }
    for (const std::size_t size : {255, 1000, 4093, 20000}) {
        sizes.push_back(size);
    }
    for (const std::size_t size : sizes) {
        const std::string text = well_formed_text(random, size);
        SCOPED_TRACE(text);
        const std::unique_ptr<char[]> copy = exact_copy(text);
        const std::string_view view(copy.get(), text.size());
        // Where the character that holds each offset begins.
        std::vector<std::size_t> starts(text.size() + 1, text.size());
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t n = exprlex::utf8_sequence_length(view.substr(at));
            ASSERT_NE(n, 0u) << "not well-formed at " << at;
            std::fill_n(starts.begin() + static_cast<std::ptrdiff_t>(at), n, at);
            at += n;
        }
        for (const exprlex::text_unit unit :
             {exprlex::text_unit::bytes, exprlex::text_unit::code_points,
              exprlex::text_unit::utf16}) {
            exprlex::unit_map want(view, unit);
            std::vector<std::size_t> units(text.size() + 1);
            for (std::size_t offset = 0; offset <= text.size(); ++offset) {
                units[offset] = want(offset);
            }
            exprlex::detail::well_formed_units in_order(view, unit);
            for (std::size_t offset = 0; offset <= text.size(); ++offset) {
                ASSERT_EQ(in_order(offset), units[offset]) << "offset " << offset;
                ASSERT_EQ(in_order(offset), units[offset]) << "offset " << offset << " again";
                ASSERT_EQ(units[offset] - in_order.straddled(offset), units[starts[offset]])
                    << "start of the character at " << offset;
            }
            EXPECT_EQ(in_order(text.size() + 3), units.back());
            EXPECT_EQ(in_order.straddled(text.size() + 3), 0u);
            exprlex::detail::well_formed_units any_order(view, unit);
            exprlex::detail::well_formed_units skipping(view, unit);
            std::size_t offset = 0;
            for (int i = 0; i < 60; ++i) {
                const std::size_t step = random() % (i % 2 ? 9 : 40);
                offset = random() % 4 == 0 ? random() % (text.size() + 2) : offset + step;
                ASSERT_EQ(any_order(offset), want(offset)) << "offset " << offset;
                // A skip to a character's start with the units before it, as
                // over a stretch of ASCII.
                const std::size_t to = std::min(offset, text.size());
                if (random() % 3 == 0 && starts[to] == to) {
                    skipping.skip_to(to, units[to]);
                }
                const std::size_t further = std::min(to + random() % 30, text.size());
                ASSERT_EQ(skipping(further), units[further]) << "offset " << further;
            }
        }
    }
}

// On bytes that are not UTF-8 the fast count's units are unspecified, but
// it reads nothing outside the text, which the sanitizers watch.
TEST(TextUnits, WellFormedCountStaysInsideAnyBytes) {
    std::mt19937 random(20270104);
    for (int round = 0; round < 3000; ++round) {
        std::string text(random() % 80, '\0');
        for (char& c : text) {
            c = static_cast<char>(random() % 4 == 0 ? random() % 128 : 0x80 + random() % 128);
        }
        const std::unique_ptr<char[]> copy = exact_copy(text);
        const std::string_view view(copy.get(), text.size());
        for (const exprlex::text_unit unit : counted_units) {
            exprlex::detail::well_formed_units count(view, unit);
            std::size_t offset = 0;
            for (int i = 0; i < 30; ++i) {
                offset = random() % 3 == 0 ? random() % (text.size() + 2) : offset + random() % 12;
                EXPECT_LE(count(offset), 2 * offset);
                EXPECT_LE(count.straddled(offset), 2u);
                if (random() % 5 == 0) {
                    // Units no more than two a byte, as the bound above wants.
                    const std::size_t to = random() % (text.size() + 3);
                    count.skip_to(to, random() % (2 * std::min(to, text.size()) + 1));
                }
            }
        }
    }
}

TEST(LineIndex, ColumnsInEachUnit) {
    const std::string text = "caf\xc3\xa9 = 1\n\xf0\x9f\x98\x80 + \xff x";
    const struct {
        std::size_t offset;
        std::size_t line;
        std::size_t bytes;
        std::size_t code_points;
        std::size_t utf16;
    } rows[] = {
        {0, 1, 1, 1, 1},  {3, 1, 4, 4, 4},   {4, 1, 5, 5, 5},  // inside the e: just after it
        {5, 1, 6, 5, 5},  {10, 2, 1, 1, 1},  {14, 2, 5, 2, 3},  {17, 2, 8, 5, 6},
        {18, 2, 9, 6, 7}, {19, 2, 10, 7, 8}, {99, 2, 11, 8, 9},
    };
    const exprlex::line_index index(text);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.offset);
        for (const auto& [unit, column] :
             {std::pair{exprlex::text_unit::bytes, r.bytes},
              std::pair{exprlex::text_unit::code_points, r.code_points},
              std::pair{exprlex::text_unit::utf16, r.utf16}}) {
            const exprlex::position p = index.locate(r.offset, unit);
            EXPECT_EQ(p.line, r.line);
            EXPECT_EQ(p.column, column);
            const exprlex::position q = exprlex::locate(text, r.offset, unit);
            EXPECT_EQ(q.line, r.line);
            EXPECT_EQ(q.column, column);
        }
    }
}

}  // namespace
}  // namespace position_test
