#pragma once

// Lock-mass recalibration parameter records of the calibrator file: the parameters record and the
// reference mass list it holds.

#include <qdxsynth-ami/tagged_writer.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qdxsynth::ami {

/// One entry of a reference mass list; the second label is stored by list version 1.0 only.
struct ReferenceMass {
  std::string label;
  double mass = 0.0;
  std::int32_t value = 0;
  std::string secondLabel;
};

/// Reference mass list record ("CReferenceMassList", 0.1 or 1.0): two texts, an int32 count and
/// the entries (no tag or version of their own).
struct ReferenceMassList {
  Version version{1, 0};
  std::string firstText = "ESI";
  std::string secondText = "<not set>";
  std::vector<ReferenceMass> masses;
  /// Written in place of the number of entries (a damaged count).
  std::optional<std::int32_t> countOverride;
};

/// Lock-mass recalibration parameters record ("CDAMethodMSLockMassRecalibrationParams", 0.1,
/// 0.2, 0.3 or 1.0): value 1, the list, a bool (0.2 and 0.3), value 2 and an int32 (0.3 and 1.0).
struct LockMassRecalibrationParams {
  Version version{1, 0};
  double value1 = 0.1;
  ReferenceMassList list;
  bool flag = false;
  double value2 = 100.0;
  std::int32_t integer = 0;
};

void write(TaggedWriter& w, const ReferenceMassList& l);
void write(TaggedWriter& w, const LockMassRecalibrationParams& p);

}  // namespace qdxsynth::ami
