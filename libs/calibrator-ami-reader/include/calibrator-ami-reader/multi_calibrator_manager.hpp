#pragma once

#include <calibrator-ami-reader/i_calibrator_manager.hpp>

namespace qarn::io::ami_reader {

/// "CMultiCalibratorManager" (any version up to 1.1): a uint32 n and n byte arrays, dropped.
class CMultiCalibratorManager : public ICalibratorManager {
public:
  void ExtractFromBlobClean(binaryio::IBinaryBase& in) override;
  int GetType() const override { return 1; }
};

}  // namespace qarn::io::ami_reader
