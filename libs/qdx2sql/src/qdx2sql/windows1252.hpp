#pragma once

#include <string>
#include <string_view>

namespace qarn::io::qdx2sql {

/// The UTF-8 form of a Windows-1252 text: every byte that has a character in the code page
/// becomes that character; the five bytes without one (0x81, 0x8D, 0x8F, 0x90, 0x9D) are dropped.
/// Independent of the process's locale.
std::string windows1252ToUtf8(std::string_view text);

}  // namespace qarn::io::qdx2sql
