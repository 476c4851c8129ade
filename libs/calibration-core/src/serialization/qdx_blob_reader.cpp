#include <calibration-core/serialization/qdx_blob_reader.hpp>

#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/serialization/legacy_blob.hpp>
#include <calibration-core/transformation/decorators/i_calibration_transformator_decorator.hpp>
#include <calibration-core/utilities/remembered_cast.hpp>
#include <calibration-core/utilities/tof_reciprocal.hpp>

#include "serialization/blob_fields.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace qarn::calibration {

namespace {

// The layout of a type-3 blob: the 4-byte header; the 52-byte record (time delay, time base, c0,
// c1, c2, the compensation code, one temperature); the 24-byte extension info block; then the
// temperature extension, a 20-byte header (magic, length, mode, values offset, count) and its values.
constexpr std::uint16_t kCompensatedTof1 = 3;
constexpr std::size_t kRecordNumbers = 4;
constexpr std::size_t kRecordCode = 4 + 40;
constexpr std::size_t kRecordTemperature = 4 + 44;
constexpr std::size_t kRecordEnd = 4 + 52;
constexpr std::size_t kInfoEnd = kRecordEnd + 24;
constexpr std::size_t kExtensionHeader = 20;
constexpr std::uint16_t kTemperatureMagic = 0xCFA0;

}  // namespace

ICalibrationTransformatorPtr QdxBlobReader::read(std::vector<unsigned char> const& blob) {
  // A blob whose numbers the full read would refuse is read in full, for its error.
  if (sameLayout(blob) && takeNumbers(blob)) {
    try {
      return ICalibrationTransformatorPtr(createTransformator(functional_, physical_).release());
    } catch (...) {
      // The full read below fails as it fails.
    }
  }
  ICalibrationTransformatorPtr result = deserializeFromQdxBlob(blob);
  if (result) remember(blob, *result);
  return result;
}

bool QdxBlobReader::sameLayout(std::vector<unsigned char> const& blob) const {
  if (base_.empty() || blob.size() != base_.size()) return false;
  std::size_t const fixedEnd = extensionValues_ == 0 ? blob.size() : extensionValues_;
  unsigned char const* b = blob.data();
  unsigned char const* r = base_.data();
  return std::memcmp(b, r, kRecordNumbers) == 0 &&
         std::memcmp(b + kRecordCode, r + kRecordCode, kRecordTemperature - kRecordCode) == 0 &&
         std::memcmp(b + kRecordEnd, r + kRecordEnd, fixedEnd - kRecordEnd) == 0;
}

bool QdxBlobReader::takeNumbers(std::vector<unsigned char> const& blob) {
  unsigned char const* p = blob.data() + kRecordNumbers;
  double const timeDelay = detail::f64At(p, 0);
  double const timeBase = detail::f64At(p, 8);
  double const c0 = detail::f64At(p, 16);
  double const c1 = detail::f64At(p, 24);
  double const c2 = detail::f64At(p, 32);
  // What the full read checks of them: each number, and A1 = 1e12 / c1, finite.
  bool finite = std::isfinite(timeDelay) && std::isfinite(timeBase) && std::isfinite(c0) && std::isfinite(c1) &&
                std::isfinite(c2) && std::isfinite(tofReciprocal(c1));
  temperatures_.clear();
  if (extensionValues_ == 0) {
    temperatures_.push_back(detail::f64At(blob.data(), kRecordTemperature));
  } else {
    for (std::size_t at = extensionValues_; at < blob.size(); at += 8) temperatures_.push_back(detail::f64At(blob.data(), at));
  }
  for (double const t : temperatures_) finite = finite && std::isfinite(t);
  if (!finite) return false;
  tofPhysical_->SetTimeDelay(timeDelay);
  tofPhysical_->SetTimeBase(timeBase);
  tof1_->SetC0(c0);
  tof1_->SetC1(c1);
  tof1_->SetC2(c2);
  // As the full read leaves them: the temperatures replaced, then the stored mode set again
  // (SetTemperatures sets the reference mode).
  compensation_->SetTemperatures(temperatures_);
  compensation_->SetCompensationMode(compensationMode_);
  return true;
}

void QdxBlobReader::remember(std::vector<unsigned char> const& blob, ICalibrationTransformator const& transformation) {
  std::size_t const size = blob.size();
  if (size < kRecordEnd) return;
  unsigned char const* p = blob.data();
  if (detail::u16At(p, 0) != kCompensatedTof1 || detail::u16At(p, 2) != 0) return;
  std::size_t values = 0;
  if (size > kInfoEnd) {
    // Only the extension as it is written: its values right behind its header, up to the end.
    if (size < kInfoEnd + kExtensionHeader || detail::u16At(p, kInfoEnd) != kTemperatureMagic) return;
    std::size_t const count = detail::u16At(p, kInfoEnd + 16);
    if (detail::u32At(p, kInfoEnd + 4) != size - kInfoEnd || detail::u32At(p, kInfoEnd + 12) != kExtensionHeader ||
        size != kInfoEnd + kExtensionHeader + 8 * count) {
      return;
    }
    values = kInfoEnd + kExtensionHeader;
  } else if (size != kRecordEnd && size != kInfoEnd) {
    return;
  }
  // A plain model with its constants, as every type-3 blob without HPC block makes.
  if (rememberedCast<ICalibrationTransformatorDecorator const*>(&transformation) != nullptr ||
      transformation.GetMeasurementModeInfo() || transformation.GetIndexOffset() != 0.0) {
    return;
  }
  ICalibrationConstantsFunctionalPtr functional = transformation.GetFunctionalConstants();
  ICalibrationConstantsPhysicalPtr physical = transformation.GetPhysicalConstants();
  auto* tof1 = rememberedCast<ICalibrationConstantsFunctionalTOF1*>(functional.get());
  auto* compensation = rememberedCast<ICalibrationConstantsFunctionalTemperatureCompensation*>(functional.get());
  auto* tofPhysical = rememberedCast<ICalibrationConstantsPhysicalTOF*>(physical.get());
  if (tof1 == nullptr || compensation == nullptr || tofPhysical == nullptr) return;
  base_ = blob;
  extensionValues_ = values;
  functional_ = std::move(functional);
  tof1_ = tof1;
  compensation_ = compensation;
  physical_ = std::move(physical);
  tofPhysical_ = tofPhysical;
  compensationMode_ = compensation->GetCompensationMode();
}

}  // namespace qarn::calibration
