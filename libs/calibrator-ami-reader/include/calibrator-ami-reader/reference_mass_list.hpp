#pragma once

#include <qarn/binaryio/ibinary_base.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace qarn::io::ami_reader {

/// A reference mass list of the lock-mass recalibration ("CReferenceMassList" 0.1 or 1.0).
class CReferenceMassList {
public:
  /// One entry; the second label is carried only by list records of version 1.0.
  struct CReferenceMass {
    std::string label;
    double mass = 0.0;
    std::int32_t value = 0;
    std::string secondLabel;
  };

  CReferenceMassList() = default;

  /// Both texts empty (not the defaults), no masses, the set flag false.
  void Reset();

  /// Reads one list record. The entry count is checked against the bytes left before the list is
  /// resized (a negative count fails with std::length_error "vector::_M_default_append"); existing
  /// entries are overwritten in place, so with version 0.1 an entry keeps its second label. The set
  /// flag is not touched.
  void ExtractFromBlob(binaryio::IBinaryBase& in);

  /// Texts, entries (label, mass, value; second labels not compared) and set flags equal.
  friend bool operator==(CReferenceMassList const& a, CReferenceMassList const& b);
  friend bool operator!=(CReferenceMassList const& a, CReferenceMassList const& b) { return !(a == b); }

  std::string firstText = "ESI";
  std::string secondText = "<not set>";
  std::vector<CReferenceMass> referenceMasses;
  bool isSet = false;
};

}  // namespace qarn::io::ami_reader
