#pragma once

#include <calibrator-ami-reader/i_reference_calibrators.hpp>
#include <calibrator-ami-reader/reference_calibrator.hpp>

#include <boost/shared_ptr.hpp>

#include <vector>

namespace qarn::io::ami_reader {

/// The reference calibrators of a calibrator file, in file order (several entries may share a
/// key), with the calibration statuses that came with them.
class CReferenceCalibrators : public IReferenceCalibrators {
public:
  CReferenceCalibrators() = default;

  /// Appends an entry; no key check, duplicates allowed.
  void AddCalibrator(EPolarity const& polarity, CMSMSInfo::EMSMSType const& msmsType,
                     calibration::ICalibrationTransformatorPtr const& calibrator) override;
  void AddCalibrator(CReferenceCalibrator const& calibrator);

  /// The first entry whose polarity is "either", equals `polarity`, or any entry when `polarity`
  /// is "either"; the MS/MS type takes no part. The pointer stays valid until the entries change.
  bool RetrieveCalibrator(EPolarity polarity, CMSMSInfo::EMSMSType msmsType,
                          calibration::ICalibrationTransformatorPtr** found) override;

  /// Without entries: false. Otherwise the key comparison, which is not supported: std::runtime_error
  /// "for trap analyses scan modi have to be considered.".
  bool ChangeCalibrator(CReferenceCalibrator const& calibrator);
  bool AdaptCalibrator(CReferenceCalibrator const& calibrator);

  /// `other` must be a CReferenceCalibrators (std::bad_cast otherwise). Each of its entries is
  /// appended while this set is empty; any further one needs the key comparison (see above).
  bool ChangeCalibrators(IReferenceCalibrators const& other) override;
  bool AdaptCalibrators(IReferenceCalibrators const& other) override;

  bool GetEnableAssert() const override { return enableAssert_; }
  void SetEnableAssert(bool enable) override { enableAssert_ = enable; }

  /// Reads a "CReferenceCalibrators" record (0.1, 0.2 or 0.3): the entries (replacing the list as
  /// a whole), the clean-up (entries of polarity "either" or without calibrator removed; below
  /// 0.3 a temperature-compensated TOF2 calibrator with a single temperature is refused), then for
  /// 0.2 and 0.3 the status container.
  void ExtractFromBlob(binaryio::IBinaryBase& in) override;

  bool IsEmpty() const override { return entries_.empty(); }
  CCalibrationContainer& GetCalibrationContainer() override { return container_; }
  CCalibrationContainer const& GetCalibrationContainer() const override { return container_; }

  std::vector<CReferenceCalibrator> const& GetEntries() const { return entries_; }

private:
  bool mergeFrom(IReferenceCalibrators const& other);

  std::vector<CReferenceCalibrator> entries_;
  bool enableAssert_ = true;
  CCalibrationContainer container_;
};

using CReferenceCalibratorsPtr = boost::shared_ptr<CReferenceCalibrators>;

}  // namespace qarn::io::ami_reader
