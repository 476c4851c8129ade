#pragma once

#include <cstddef>
#include <string>

namespace qarn::sumformula::detail {

/// `strtol` (base 10) and `strtod` in the "C" locale, whatever locale the process has set: leading
/// white space skipped, the longest valid prefix taken, 0 when there is none.
long cStrtol(std::string const& text);
double cStrtod(std::string const& text);

/// Reads a double from the start of `text` as a standard text stream in the classic locale does
/// (0 when that fails) and then, only when the number was read, one white-space-delimited word
/// into `word` (left empty otherwise). Returns whether the number was read.
bool readNumberAndWord(std::string const& text, double& number, std::string& word);

}  // namespace qarn::sumformula::detail
