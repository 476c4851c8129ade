#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace qarn::zvx {

/// Writes `value` in fixed-point notation with `decimals` decimals (0: rounded to an integer,
/// no decimal point), rounded as printf's "%.*f" rounds, always with '.' as decimal point and
/// without grouping, whatever locale the stream or the program carries. NaN and infinities come
/// out as "nan", "-nan", "inf" and "-inf". Leaves the stream's format flags as they are.
void putFixed(std::ostream& out, double value, int decimals);

/// The text putFixed writes.
std::string fixedText(double value, int decimals);

/// Writes `value` in plain decimal, locale-free.
void putInteger(std::ostream& out, std::int64_t value);
void putUnsigned(std::ostream& out, std::uint64_t value);

}  // namespace qarn::zvx
