#include <calibrator-ami-reader/reference_mass_list.hpp>

#include "record_reading.hpp"

#include <qarn/binaryio/container_count.hpp>
#include <qarn/binaryio/primitives.hpp>
#include <qarn/binaryio/string_io.hpp>
#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::io::ami_reader {

namespace {

/// The fewest bytes an entry takes: a string (at least its tag and a 32-bit length), the float64
/// mass and the int32 value; version 1.0 adds the second label's string.
constexpr std::uint64_t minimumStringBytes = 8;
constexpr std::uint64_t minimumEntryBytes = minimumStringBytes + 8 + 4;

}  // namespace

void CReferenceMassList::Reset() {
  firstText.clear();
  secondText.clear();
  referenceMasses.clear();
  isSet = false;
}

void CReferenceMassList::ExtractFromBlob(binaryio::IBinaryBase& in) {
  auto const version = records::readHead(in, records::referenceMassListTag(), {{0, 1}, {1, 0}});
  bool const secondLabels = records::is(version, 1, 0);
  std::int32_t count = 0;
  in >> firstText >> secondText >> count;
  if (count < 0) QARN_THROW(std::length_error("vector::_M_default_append"));
  // The count comes from the file: it must fit the bytes left before the list grows for it.
  auto const n = static_cast<std::uint64_t>(count);
  binaryio::details::checkCount(in, n, minimumEntryBytes + (secondLabels ? minimumStringBytes : 0),
                                referenceMasses.max_size(), "Reference mass list");
  if (referenceMasses.size() > n) referenceMasses.resize(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    if (i == referenceMasses.size()) referenceMasses.emplace_back();
    CReferenceMass& entry = referenceMasses[i];
    in >> entry.label >> entry.mass >> entry.value;
    if (secondLabels) in >> entry.secondLabel;
  }
}

bool operator==(CReferenceMassList const& a, CReferenceMassList const& b) {
  if (a.firstText != b.firstText || a.secondText != b.secondText || a.referenceMasses.size() != b.referenceMasses.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.referenceMasses.size(); ++i) {
    auto const& x = a.referenceMasses[i];
    auto const& y = b.referenceMasses[i];
    if (x.label != y.label || !(x.mass == y.mass) || x.value != y.value) return false;
  }
  return a.isSet == b.isSet;
}

}  // namespace qarn::io::ami_reader
