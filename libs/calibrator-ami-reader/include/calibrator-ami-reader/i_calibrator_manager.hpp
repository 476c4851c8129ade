#pragma once

#include <qarn/binaryio/ibinary_base.hpp>

namespace qarn::io::ami_reader {

/// A calibrator-manager record that older organizer records carry: read completely, then dropped.
class ICalibratorManager {
public:
  virtual ~ICalibratorManager() = default;
  /// Reads one record of the manager's kind and drops its content.
  virtual void ExtractFromBlobClean(binaryio::IBinaryBase& in) = 0;
  /// The manager type the organizer record names: 0 single, 1 multi.
  virtual int GetType() const = 0;

protected:
  ICalibratorManager() = default;
  ICalibratorManager(ICalibratorManager const&) = default;
  ICalibratorManager& operator=(ICalibratorManager const&) = default;
};

}  // namespace qarn::io::ami_reader
