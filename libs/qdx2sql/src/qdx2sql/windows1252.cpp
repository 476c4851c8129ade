#include "qdx2sql/windows1252.hpp"

#include <array>
#include <cstdint>

namespace qarn::io::qdx2sql {

namespace {

/// Marks a byte that has no character in Windows-1252.
constexpr std::uint16_t kUndefined = 0xFFFF;

/// The characters of 0x80 to 0x9F; the rest of the code page is ASCII below and Latin-1 above.
constexpr std::array<std::uint16_t, 32> kHighControls = {
    0x20AC, kUndefined, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030,     0x0160, 0x2039, 0x0152, kUndefined, 0x017D, kUndefined,  // 0x88
    kUndefined, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122,     0x0161, 0x203A, 0x0153, kUndefined, 0x017E, 0x0178,  // 0x98
};

constexpr std::array<std::uint16_t, 256> makeTable() {
  std::array<std::uint16_t, 256> table{};
  for (std::size_t b = 0; b < table.size(); ++b) {
    table[b] = (b >= 0x80 && b < 0xA0) ? kHighControls[b - 0x80] : static_cast<std::uint16_t>(b);
  }
  return table;
}

/// Byte to Unicode code point, fixed at compile time.
constexpr std::array<std::uint16_t, 256> kCodePage = makeTable();

void appendUtf8(std::string& out, std::uint16_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::string windows1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const std::uint16_t c = kCodePage[static_cast<unsigned char>(ch)];
    if (c != kUndefined) appendUtf8(out, c);
  }
  return out;
}

}  // namespace qarn::io::qdx2sql
