// The reader of the legacy calibration blob: header, block, HPC block, extension info and
// temperature extension.

#include <calibration-core/serialization/legacy_blob.hpp>

#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>
#include <calibration-core/transformation/decorators/i_calibration_transformator_decorator.hpp>
#include <calibration-core/transformation/ftms/calibration_transformator_ftms04.hpp>
#include <calibration-core/transformation/ftms/calibration_transformator_ftms15.hpp>
#include <calibration-core/transformation/decorators/i_calibration_transformator_hpc.hpp>
#include <calibration-core/utilities/remembered_cast.hpp>

#include "serialization/blob_cursor.hpp"
#include "serialization/blob_fields.hpp"
#include "serialization/blob_record_readers.hpp"
#include "serialization/read_calibration_check.hpp"

#include <qarn/diag/throw.hpp>

#include <boost/pointer_cast.hpp>

#include <stdexcept>
#include <string>

namespace qarn::calibration {

namespace {

using detail::BlobCursor;

constexpr std::uint16_t kInfoMagic = 0xBFAC;
constexpr std::uint16_t kTemperatureMagic = 0xCFA0;
constexpr std::uint16_t kReferenceTemperatureMagic = 0xCFA1;

char const* const kPlainInvalid =
    "qarn::calibration::DeserializeExtension: Invalid serialization: data invalid. Was data written with newer software?";
char const* const kReferenceInvalid =
    "qarn::calibration::DeserializeRefExtension: Invalid serialization: data invalid. Was data written with newer software?";

/// The calibration mode of the first transformation under the decorator that is no decorator.
void setInternalTransformatorCalibMode(ICalibrationTransformatorDecorator& decorator, int mode) {
  ICalibrationTransformator* current = &decorator.GetInternalTransformator();
  while (auto* inner = rememberedCast<ICalibrationTransformatorDecorator*>(current)) current = &inner->GetInternalTransformator();
  current->SetCalibMode(mode);
}

/// The nested calibration mode reaches the innermost model beneath a decorator, one level further
/// down beneath an HPC transformation; a plain model keeps its own mode.
void setNestedCalibMode(ICalibrationTransformator& t, int mode) {
  if (rememberedCast<ICalibrationTransformatorHPC*>(&t) != nullptr) {
    auto& hpc = dynamic_cast<ICalibrationTransformatorDecorator&>(t);
    if (auto* inner = rememberedCast<ICalibrationTransformatorDecorator*>(&hpc.GetInternalTransformator())) {
      setInternalTransformatorCalibMode(*inner, mode);
    }
    return;
  }
  if (auto* decorator = rememberedCast<ICalibrationTransformatorDecorator*>(&t)) setInternalTransformatorCalibMode(*decorator, mode);
}

/// Whether an FTMS transformation's constants can take `mode`: the linear constants the modes 0
/// and 4, the quadratic ones 1 and 5. Any other mode would be written into a record that no
/// reader takes back (modes 2, 3 and 6 are not read), or would name constants of the other kind.
/// The model beneath any decorators is asked, by its type, so that no other model is asked for
/// constants it may not have.
bool ftmsConstantsTakeMode(ICalibrationTransformator& t, int mode) {
  ICalibrationTransformator* model = &t;
  while (auto* decorator = rememberedCast<ICalibrationTransformatorDecorator*>(model)) model = &decorator->GetInternalTransformator();
  if (rememberedCast<Transformation::CalibrationTransformatorFTMS04 const*>(model) != nullptr) return mode == 0 || mode == 4;
  if (rememberedCast<Transformation::CalibrationTransformatorFTMS15 const*>(model) != nullptr) return mode == 1 || mode == 5;
  return true;
}

/// The extension info block at the cursor: its magic checked by `checkMagic`, then the
/// calibration mode and the nested calibration mode applied. A mode that an FTMS model's
/// constants cannot take makes the blob invalid (`invalid`).
template <class CheckMagic>
void applyExtensionInfo(BlobCursor& cursor, ICalibrationTransformator& t, CheckMagic const& checkMagic, char const* invalid) {
  auto const info = cursor.read<24>();
  checkMagic(detail::u16At(info.data(), 0));
  int const mode = detail::i32At(info.data(), 4);
  if (!ftmsConstantsTakeMode(t, mode)) QARN_THROW(std::runtime_error(invalid));
  t.SetCalibMode(mode);
  setNestedCalibMode(t, detail::i32At(info.data(), 8));
}

/// The functional constants of the result as temperature-compensating constants; constants of
/// another kind cannot take a temperature extension: the blob is invalid.
ICalibrationConstantsFunctionalTemperatureCompensationPtr compensatingConstants(ICalibrationTransformator const& t,
                                                                                char const* invalid) {
  auto constants = rememberedPointerCast<ICalibrationConstantsFunctionalTemperatureCompensation>(t.GetFunctionalConstants());
  if (!constants) QARN_THROW(std::runtime_error(invalid));
  return constants;
}

void deserializeExtension(BlobCursor& cursor, ICalibrationTransformatorPtr& result) {
  if (cursor.atEnd()) return;
  applyExtensionInfo(cursor, *result, [](std::uint16_t magic) {
    if (magic != kInfoMagic) QARN_THROW(std::runtime_error("qarn::calibration::DeserializeExtension: invalid serialization: id unknown"));
  }, kPlainInvalid);
  if (cursor.atEnd()) return;
  std::int64_t const q = cursor.position();
  auto const header = cursor.read<20>();
  std::uint16_t const magic = detail::u16At(header.data(), 0);
  if (magic != kTemperatureMagic) {
    QARN_THROW(std::runtime_error(
        "VerifyExtensionInfoHeader(const CALIB_EXTENSION_BLOCK_INFO& header): Magic number is not TOF_COR_CALIB_EXTENSION_BLOCK_MAGIC. "
        "Expected 53152 but m_Data.stHeader.usMagicNumber = " +
        std::to_string(magic)));
  }
  std::vector<double> const temperatures = cursor.array(q, detail::u32At(header.data(), 12), detail::u16At(header.data(), 16),
                                                        kPlainInvalid);
  std::int64_t const end = q + detail::u32At(header.data(), 4);
  ICalibrationConstantsFunctionalTemperatureCompensationPtr const constants = compensatingConstants(*result, kPlainInvalid);
  constants->SetTemperatures(temperatures);
  // SetTemperatures sets the reference mode; the mode the extension stores comes back after it.
  constants->SetCompensationMode(
      ICalibrationConstantsFunctionalTemperatureCompensation::compensationModeFromInt(detail::i32At(header.data(), 8)));
  result = ICalibrationTransformatorPtr(createTransformatorLike(*result, constants, ICalibrationConstantsPhysicalPtr()).release());
  if (end != cursor.size()) QARN_THROW(std::runtime_error(kPlainInvalid));
}

void deserializeRefExtension(BlobCursor& cursor, ICalibrationTransformatorPtr& result) {
  if (cursor.atEnd()) return;
  applyExtensionInfo(cursor, *result, [](std::uint16_t magic) {
    if (magic != kInfoMagic) {
      QARN_THROW(std::runtime_error(
          "qarn::calibration::DeserializeRefExtension: invalid serialization: id unknown: Should be CALIB_EXTENSION_BLOCK_INFO_MAGIC "
          "(49068) but is " +
          std::to_string(magic) + "."));
    }
  }, kReferenceInvalid);
  if (cursor.atEnd()) return;
  std::int64_t const q = cursor.position();
  auto const header = cursor.read<28>();
  std::uint16_t const magic = detail::u16At(header.data(), 0);
  if (magic != kReferenceTemperatureMagic) {
    QARN_THROW(std::runtime_error(
        "Read(FileAccessPolicy& FileAccess): Magic number is not TOF_COR_CALIB_REF_EXTENSION_BLOCK_MAGIC. Expected 53153 but "
        "m_Data.stHeader.usMagicNumber = " +
        std::to_string(magic)));
  }
  std::vector<double> const temperatures = cursor.array(q, detail::u32At(header.data(), 16), detail::u16At(header.data(), 24),
                                                        kReferenceInvalid);
  std::vector<double> const factors = cursor.array(q, detail::u32At(header.data(), 20), detail::u16At(header.data(), 26),
                                                   kReferenceInvalid);
  std::int64_t const end = q + detail::u32At(header.data(), 4);
  ICalibrationConstantsFunctionalTemperatureCompensationPtr const constants = compensatingConstants(*result, kReferenceInvalid);
  constants->SetCorrectionFactors(factors);
  constants->SetTemperatures(temperatures);
  constants->SetCompensationMode(
      ICalibrationConstantsFunctionalTemperatureCompensation::compensationModeFromInt(detail::i32At(header.data(), 12)));
  result = ICalibrationTransformatorPtr(createTransformatorLike(*result, constants, ICalibrationConstantsPhysicalPtr()).release());
  if (end != cursor.size()) QARN_THROW(std::runtime_error(kReferenceInvalid));
}

}  // namespace

ICalibrationTransformatorPtr deserializeFromQdxBlob(std::vector<unsigned char> const& blob) {
  if (blob.empty()) return {};
  BlobCursor cursor(blob);
  auto const header = cursor.read<4>();
  std::uint16_t const type = detail::u16At(header.data(), 0);
  std::uint16_t const extensionKind = detail::u16At(header.data(), 2);
  if (!detail::knownBlockType(type)) return {};

  ICalibrationTransformatorPtr result = detail::readBlock(cursor, type);
  if (extensionKind == 1) {
    result = detail::readHpcBlock(cursor, result);
  } else if (extensionKind != 0) {
    QARN_THROW(std::runtime_error("Don't know how to deserialize calibration BLOB extension of type " + std::to_string(extensionKind) + "."));
  }
  bool const reference = type == 2 || type == 4 || type == 11 || type == 12;
  if (reference) {
    deserializeRefExtension(cursor, result);
  } else if (!cursor.atEnd() && result) {
    deserializeExtension(cursor, result);
  }
  if (result) detail::checkReadCalibration(*result, "calibration blob");
  return result;
}

}  // namespace qarn::calibration
