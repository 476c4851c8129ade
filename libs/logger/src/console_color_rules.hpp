#pragma once

#include <qarn/logging/sink_context.hpp>

#include <array>
#include <cstdint>

namespace qarn::logging::impl {

/// Colour code of one layer: bits 0-2 the colour (1 blue, 2 green, 4 red), 8 intensity,
/// 0x40 "the level's default colour", 0x80 "none: leave the layer unchanged".
using ColorCode = std::uint8_t;
constexpr ColorCode kColorIntensity = 0x08;
constexpr ColorCode kColorDefault = 0x40;
constexpr ColorCode kColorNone = 0x80;

/// The colouring of one level: foreground, background, underline.
struct ColorRule {
  ColorCode fg = kColorDefault;
  ColorCode bg = kColorDefault;
  bool underline = false;
};

/// One rule per level, TRACE to FATAL.
using ColorRules = std::array<ColorRule, 6>;

/// Reads the "rule" children of a "layout" element in document order (attributes "level",
/// "fg-color", "fg-style", "bg-color", "bg-style", "text-style") and returns the rule of every
/// level with each code still "default" replaced by the level's default colour. Throws
/// std::runtime_error for a missing, unknown or repeated level and for unknown words.
ColorRules read_color_rules(log_conf const& layout);

}  // namespace qarn::logging::impl
