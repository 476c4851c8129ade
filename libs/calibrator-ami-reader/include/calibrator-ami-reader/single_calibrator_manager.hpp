#pragma once

#include <calibrator-ami-reader/i_calibrator_manager.hpp>

namespace qarn::io::ami_reader {

/// "CSingleCalibratorManager" (any version up to 1.1): one byte array, dropped.
class CSingleCalibratorManager : public ICalibratorManager {
public:
  void ExtractFromBlobClean(binaryio::IBinaryBase& in) override;
  int GetType() const override { return 0; }
};

}  // namespace qarn::io::ami_reader
