#pragma once

#include <calibrator-ami-reader/ami_types.hpp>
#include <calibrator-ami-reader/calibration_status.hpp>

#include <qarn/binaryio/ibinary_base.hpp>

#include <vector>

namespace qarn::io::ami_reader {

/// The calibration statuses of a reference-calibrator set or a lock-mass manager, in order
/// ("CCalibrationStati" 0.1).
class CCalibrationContainer {
public:
  /// The first status whose polarity matches (ComparePolarity) is copied out: true. None: false,
  /// `status` untouched. The MS/MS type takes no part.
  bool GetCalibrationStatus(EPolarity polarity, CMSMSInfo::EMSMSType msmsType, CCalibrationStatus& status) const;

  /// Overwrites the first status of matching polarity and the same description category
  /// (CompareDescriptionID), else appends. Always true.
  bool AddCalibrationStatus(CCalibrationStatus const& status);

  /// Adds each in order; true when the container then holds exactly as many statuses as given.
  bool AddCalibrationStati(std::vector<CCalibrationStatus> const& stati);

  /// Reads a container record; its list replaces this one's only when all statuses were read.
  void ExtractFromBlob(binaryio::IBinaryBase& in);

  std::vector<CCalibrationStatus> const& GetStati() const { return stati_; }

private:
  std::vector<CCalibrationStatus> stati_;
};

binaryio::IBinaryBase& operator>>(binaryio::IBinaryBase& in, CCalibrationContainer& container);

}  // namespace qarn::io::ami_reader
