/*
 * Supplies the texts of the acquisition in plain ASCII or in Windows-1252, as the options choose,
 * and converts such bytes to UTF-8. The text functions return raw code page bytes, so a caller
 * that needs Unicode has to pass them through the conversion.
 */
#include "texts.hpp"

namespace qdxsynth::detail {
namespace {

// Code points of 0x80 ... 0x9F in Windows-1252; 0 marks the five bytes without a character.
constexpr char32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Three bytes suffice, since no code point passed in exceeds 0x2122. 0xB5 becomes C2 B5, and
// 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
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

std::string utf8FromWindows1252(const std::string& bytes) {
  std::string out;
  for (char ch : bytes) {
    // char may be signed; without the cast, bytes from 0x80 up could turn negative and miss the
    // table range.
    const auto b = static_cast<unsigned char>(ch);
    const char32_t c = b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : static_cast<char32_t>(b);
    // A zero from the table means no character, but a real NUL byte is also zero and is kept.
    if (c != 0 || b == 0) {
      appendUtf8(out, c);
    }
  }
  return out;
}

std::string sampleName(const Options& o) {
  const std::string seed = std::to_string(o.seed);
  // The literal is split before the C because a hex escape takes in every hex digit that follows
  // it.
  return o.windows1252 ? "Probe \xB5-L\xF6sung " + seed + " \x96 25 \xB0" "C" : "synthetic-" + seed;
}

std::string operatorName(const Options& o) { return o.windows1252 ? "Jos\xE9 Mu\xF1oz" : "qdx-synth"; }

std::string analysisDescriptionText(const Options& o) {
  return o.windows1252 ? "Synthetische LC-MS-Messung, Kosten 0 \x80" : "synthetic LC-MS acquisition";
}

std::string methodName(const Options& o) { return o.windows1252 ? "LC-MS \xB1 MS/MS.m" : "LC-MS-MSMS.m"; }

std::string degreeUnit(const Options& o) { return o.windows1252 ? "\xB0" "C" : "degC"; }

std::string sourceTypeText(const Options& o) { return o.windows1252 ? "ESI \x96 Quelle" : "ESI source"; }

std::string spectrumComment(const Options& o, bool msms) {
  if (o.windows1252) {
    return msms ? "MS\xB2 Fragmente \x81" : "MS\xB9 \xDC" "bersicht \x81";
  }
  return msms ? "MS2 fragments" : "MS1 survey";
}

}  // namespace qdxsynth::detail
