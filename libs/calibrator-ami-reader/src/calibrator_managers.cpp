// The two calibrator-manager records of older organizer records; both are read field by field
// and dropped.

#include <calibrator-ami-reader/multi_calibrator_manager.hpp>
#include <calibrator-ami-reader/single_calibrator_manager.hpp>

#include <calibrator-ami-reader/cac_exception.hpp>

#include "record_reading.hpp"

#include <qarn/binaryio/primitives.hpp>
#include <qarn/binaryio/sequence_io.hpp>
#include <qarn/diag/throw.hpp>

#include <cstdint>
#include <vector>

namespace qarn::io::ami_reader {

namespace {

/// Reads the head; every version up to 1.1 is accepted.
void readManagerHead(binaryio::IBinaryBase& in, records::MagicNumber const& tag) {
  auto const version = records::readHead(in, tag);
  if (records::VersionNumber(1, 1) < version) QARN_THROW(UnsupportedVersionError(version));
}

}  // namespace

void CSingleCalibratorManager::ExtractFromBlobClean(binaryio::IBinaryBase& in) {
  readManagerHead(in, records::singleCalibratorManagerTag());
  std::vector<unsigned char> bytes;
  in >> bytes;
}

void CMultiCalibratorManager::ExtractFromBlobClean(binaryio::IBinaryBase& in) {
  readManagerHead(in, records::multiCalibratorManagerTag());
  std::uint32_t n = 0;
  in >> n;
  // The arrays are read one after another into the same buffer; each checks its own count, so a
  // large n costs only reading time up to the end of the blob, where the next array head fails.
  std::vector<unsigned char> bytes;
  for (std::uint32_t i = 0; i < n; ++i) in >> bytes;
}

}  // namespace qarn::io::ami_reader
