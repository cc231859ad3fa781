// Deterministic benchmark texts, generated in code so nothing large is committed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

// The corpus names: expr, longsym, strings, comments, numbers, blanks, late_error.
const std::vector<std::string>& corpus_names();

// A text of the named corpus, close to size bytes. All but late_error tokenize
// without an error; late_error ends in one. Each variant is another text of
// the same kind; variant 0 is the one the benchmark tables use.
std::string make_corpus(const std::string& name, std::size_t size, unsigned variant = 0);

}  // namespace bench
