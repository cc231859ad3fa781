#include "exprlex/kind_name.hpp"

namespace exprlex {

// The table's failure rows are the kinds is_failure() takes.
static_assert([] {
    for (const kind_info& k : kind_table) {
        if (is_failure(k.kind) != (k.family[0] == 'e')) {
            return false;
        }
    }
    return true;
}());

const char* kind_name(token_kind kind) {
    const kind_info* k = find_kind(kind);
    return k != nullptr ? k->name : "<unknown>";
}

const char* error_message(token_kind kind) {
    const kind_info* k = find_kind(kind);
    return k != nullptr ? k->message : "";
}

const char* kind_family(token_kind kind) {
    const kind_info* k = find_kind(kind);
    return k != nullptr ? k->family : "";
}

}  // namespace exprlex
