#include "exprlex/chars.hpp"

namespace exprlex {
namespace chars {

void unescape_in_place(std::string& s) {
    char* const begin = s.data();
    const char* const end = unescape_to(begin, begin, begin + s.size());
    // The removed backslashes are counted by where the writing ended.
    s.resize(static_cast<std::size_t>(end - begin));
}

}  // namespace chars
}  // namespace exprlex
