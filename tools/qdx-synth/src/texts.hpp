#pragma once

#include <qdxsynth/options.hpp>

#include <string>

namespace qdxsynth::detail {

/// UTF-8 of Windows-1252 bytes; bytes without a character in that code page (0x81, 0x8D, 0x8F,
/// 0x90, 0x9D) are dropped.
std::string utf8FromWindows1252(const std::string& bytes);

/// The texts the acquisition stores, as Windows-1252 bytes: with `windows1252` they carry bytes
/// above 0x7F (accented letters, the degree and micro signs, a dash, the euro sign), otherwise
/// plain ASCII.
std::string sampleName(const Options& o);
std::string operatorName(const Options& o);
std::string analysisDescriptionText(const Options& o);
std::string methodName(const Options& o);
std::string degreeUnit(const Options& o);
std::string sourceTypeText(const Options& o);
/// A spectrum comment; with `windows1252` it holds the undefined byte 0x81 as well.
std::string spectrumComment(const Options& o, bool msms);

}  // namespace qdxsynth::detail
