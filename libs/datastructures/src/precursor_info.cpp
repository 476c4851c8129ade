/*
 * Builds one-line text descriptions of a precursor and its optional QuelfInfo. The outer toString
 * nests the inner text before its closing brace, and both write real numbers through fixed6, so
 * they share one format.
 */
#include <datastructures/precursor_info.hpp>

#include <charconv>
#include <string>

namespace qarn::algorithm {

namespace {

// Six decimals as "%f" writes them, independent of the locale.
std::string fixed6(double v) {
  // The longest finite double needs 317 characters (a sign, 309 digits, the point and six
  // decimals), so the conversion cannot run out of room.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 6);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string QuelfInfo::toString() const {
  return "QuelfInfo { parent frame id = " + std::to_string(parentFrameId) + ", peak mobility = " +
         fixed6(peakMobility) + ", mobility window = [" + fixed6(mobilityWindowLower) + "," +
         fixed6(mobilityWindowUpper) + "]}";
}

std::string PrecursorInfo::toString() const {
  std::string text = "PrecursorInfo { Spectrum/Precursor #" + std::to_string(number) + ", RT = " + fixed6(rt) +
                     ", Collision Energy = " + fixed6(collisionEnergy) + " [eV], charge = " + std::to_string(charge) +
                     ", isolation mz = " + fixed6(isolationMz) + ", isolation window = [" +
                     fixed6(isolationWindowLower) + "," + fixed6(isolationWindowUpper) +
                     "], fragmentation mode = " + std::to_string(fragmentationMode);
  if (quelfInfo) text += ", " + quelfInfo->toString();
  return text + "}";
}

}  // namespace qarn::algorithm
