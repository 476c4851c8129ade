#pragma once

#include <sstream>
#include <vector>

namespace qarn::calibration {

/// Writes "V1.0VectorDouble ", the element count and a blank, then sets the stream's precision to
/// 18 (it stays so for what the caller writes next) and writes each element followed by a blank.
void SerializeVector(std::vector<double> const& values, std::ostream& os);

/// Reads one vector from the stream and leaves the stream behind the last word it consumed.
///
/// - "V1.0VectorDouble", a count and that many numbers: the vector holds them. A negative count, or
///   a count larger than the rest of the text can hold (each value needs at least two characters),
///   throws std::length_error after emptying the vector.
/// - Any other word: the vector becomes that one word read as a number (0 when it does not begin
///   with one); nothing further is read.
/// - No word left: std::runtime_error "vector deserialization", the vector unchanged.
///
/// Returns false when the count or a value could not be read as a number (the vector then holds
/// the values read before) or when the one-value word was no number; true otherwise.
bool DeserializeVector(std::vector<double>& values, std::istringstream& is);

}  // namespace qarn::calibration
