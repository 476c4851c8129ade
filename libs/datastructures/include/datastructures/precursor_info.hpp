#pragma once

#include <datastructures/quelf_info.hpp>

#include <optional>
#include <string>

namespace qarn::algorithm {

/// One fragmented MS/MS precursor: which spectrum or precursor, when and how it was fragmented,
/// and its isolation window; `quelfInfo` only for precursors of QUELF frames.
class PrecursorInfo {
public:
  virtual ~PrecursorInfo() = default;

  /// One line: number, RT, collision energy, charge, isolation m/z and window, fragmentation
  /// mode, then the QUELF part when present. Doubles with six decimals.
  virtual std::string toString() const;

  unsigned long number = 0;
  double rt = 0.0;
  double collisionEnergy = 0.0;
  int charge = 0;
  double monoisotopicMz = 0.0;
  double isolationMz = 0.0;
  double isolationIndex = 0.0;
  double isolationWindowLower = 0.0;
  double isolationWindowUpper = 0.0;
  /// 1 = CID, 2 = ETD, 255 = unknown.
  int fragmentationMode = 255;
  std::optional<QuelfInfo> quelfInfo;
};

}  // namespace qarn::algorithm
