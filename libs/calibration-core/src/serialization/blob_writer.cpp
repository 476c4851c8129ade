// The writers of the legacy calibration blob: the whole blob (plain and reference), the
// time-of-flight records, the extension blocks and the translation of compensation modes.

#include <calibration-core/serialization/legacy_blob.hpp>

#include <calibration-core/factories/measurement_mode_info_factory.hpp>
#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>
#include <calibration-core/interfaces/constants/functional_tof2.hpp>
#include <calibration-core/interfaces/constants/physical_tof.hpp>
#include <calibration-core/transformation/decorators/i_calibration_transformator_decorator.hpp>
#include <calibration-core/transformation/decorators/i_calibration_transformator_hpc.hpp>
#include <calibration-core/transformation/decorators/i_calibration_transformator_index_bounds_checker.hpp>
#include <calibration-core/transformation/i_calibration_serialization_transformators.hpp>

#include "serialization/blob_records.hpp"
#include "utilities/decorator_chain.hpp"

#include <qarn/diag/throw.hpp>

#include <boost/pointer_cast.hpp>

#include <stdexcept>
#include <typeinfo>

namespace qarn::calibration {

namespace {

using detail::RecordBytes;

// Each value opens a block behind the model's own block: the 24-byte info block, the temperature
// extension of a plain blob and that of a reference blob. The two temperature extensions have
// headers of different size (20 and 28 bytes), so the magic has to match the layout. QdxBlobReader
// compares the plain one.
constexpr std::uint16_t kInfoMagic = 0xBFAC;
constexpr std::uint16_t kTemperatureMagic = 0xCFA0;
constexpr std::uint16_t kReferenceTemperatureMagic = 0xCFA1;

/// The stored compensation code of the first-generation correction records and of type 12.
std::int32_t compensationCode(int mode) {
  // Several modes share a code, so the mode cannot be regained from it: 1 and 3 both give 1, 2
  // gives 0, and anything else, 0 included, gives 255. The temperature extensions and the plain
  // second-generation record store the mode itself instead.
  if (mode == 2) return 0;
  if (mode == 1 || mode == 3) return 1;
  return 255;
}

/// The measurement-mode tail: polarity, acquisition mode, MS/MS level, scan mode.
void putTail(RecordBytes& record, std::size_t at, IMeasurementModeInfo const& info) {
  // The MS/MS level is stored before the scan mode, while the reference overload of
  // serializeToQdxBlob takes them the other way round. The four bytes sit at a different place in
  // each record form, hence the position argument.
  record.u8(at, info.GetPolarity());
  record.u8(at + 1, info.GetAcquisitionMode());
  record.u8(at + 2, info.GetMSMSLevel());
  record.u8(at + 3, info.GetScanMode());
}

// Null means that the functional constants are absent or do not compensate for temperature. The
// record writers choose their layout by it, and the blob writers decide by it whether an extension
// can follow.
ICalibrationConstantsFunctionalTemperatureCompensationPtr compensating(ICalibrationTransformator const& t) {
  return boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTemperatureCompensation>(t.GetFunctionalConstants());
}

/// The 56-byte second-generation record (time delay, time base, c0 to c3, dm).
RecordBytes tof2Record(ICalibrationTransformator const& t, std::size_t size) {
  char const* const prefix = "qarn::calibration::CCOConversionUtil::MapCCO2QDX(TOF2CalibrationBlock& constantsQDX, "
                             "ICalibrationTransformatorConstPtr transformer): ";
  auto const physical = boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalTOF>(t.GetPhysicalConstants());
  if (!physical) {
    QARN_THROW(std::invalid_argument(std::string(prefix) +
                                     "transformer.GetPhysicalConstants() is not of type ICalibrationConstantsPhysicalTOF"));
  }
  auto const functional = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF2>(t.GetFunctionalConstants());
  if (!functional) {
    QARN_THROW(std::invalid_argument(std::string(prefix) +
                                     "transformer.GetFunctionalConstants() is not of type ICalibrationConstantsFunctionalTOF2"));
  }
  // The size must be at least 56, as the last common field ends there. Callers pass 56, 60, 68 or
  // 80 and fill the bytes from 56 on themselves.
  RecordBytes record(size);
  record.f64(0, physical->GetTimeDelay());
  record.f64(8, physical->GetTimeBase());
  record.f64(16, functional->GetC0());
  record.f64(24, functional->GetC1());
  record.f64(32, functional->GetC2());
  record.f64(40, functional->GetC3());
  record.f64(48, functional->GetDM());
  return record;
}

/// A first-generation record grown to `size` bytes.
RecordBytes tof1Record(ICalibrationTransformator const& t, std::size_t size) {
  RecordBytes const base = detail::tofRecord(t);
  RecordBytes record(size);
  // Only the common 40 bytes are copied; the caller fills in what lies behind them. A size below
  // 40 would not hold the copy.
  for (std::size_t i = 0; i < 40; ++i) record.u8(i, base.bytes()[i]);
  return record;
}

// Reference records need at least one value of both lists. The first-generation writer calls
// front() on each, which is undefined on an empty vector, so this check has to come first.
void requireReferenceData(ICalibrationConstantsFunctionalTemperatureCompensation const& constants) {
  if (constants.GetTemperatures().empty()) QARN_THROW(std::invalid_argument("Invalid reference calibrator: no temperatures"));
  if (constants.GetCorrectionFactors().empty()) {
    QARN_THROW(std::invalid_argument("Invalid reference calibrator: no correction factors"));
  }
}

// The magic takes bytes 0 and 1, the calibration mode starts at 4 and the nested mode at 8. The
// block is 24 bytes long whatever the modes are; the layout in QdxBlobReader counts on that
// length.
RecordBytes extensionInfo(int calibMode, int nestedMode) {
  RecordBytes info(24);
  info.u16(0, kInfoMagic);
  info.i32(4, calibMode);
  info.i32(8, nestedMode);
  return info;
}

/// The nested calibration mode of a plain blob.
int nestedCalibMode(ICalibrationTransformator const& t) {
  int const strategy = t.GetStrategyID();
  // These two strategies report 0 even if the transformation is a decorator, so the test must stay
  // ahead of the cast.
  if (strategy == 7 || strategy == 10) return 0;
  auto const* decorator = dynamic_cast<ICalibrationTransformatorDecorator const*>(&t);
  if (decorator == nullptr) return 0;
  // A bounds checker or an HPC decorator is looked through by one layer: the answer comes from the
  // decorator directly inside it, or is 0 if a plain model is inside. Any other decorator answers
  // for itself. Only one such layer is skipped, so for a bounds checker around an HPC decorator
  // the HPC decorator is asked.
  if (dynamic_cast<ICalibrationTransformatorIndexBoundsChecker const*>(&t) != nullptr ||
      dynamic_cast<ICalibrationTransformatorHPC const*>(&t) != nullptr) {
    auto const* inner = dynamic_cast<ICalibrationTransformatorDecorator const*>(&decorator->GetInternalTransformator());
    return inner != nullptr ? inner->GetInternalTransformatorCalibMode() : 0;
  }
  return decorator->GetInternalTransformatorCalibMode();
}

/// The blob up to the extension info block: header, block, info.
std::vector<unsigned char> headerBlockAndInfo(ICalibrationTransformator const& t, ICalibrationSerializationTransformators const& model,
                                              int nestedMode) {
  int const type = model.GetTransformatorSerializeType();
  // The header holds the type in 16 bits; without this test a larger or negative number would be
  // cut to the code of some other type.
  if (type < 0 || type > 0xFFFF) QARN_THROW(std::invalid_argument("serializeToQdxBlob: block type " + std::to_string(type) + " has no 16-bit code"));
  RecordBytes header(4);
  header.u16(0, static_cast<std::uint16_t>(type));
  // This flag tells that an HPC decorator was found. QdxBlobReader takes its short route only for
  // blobs in which it is 0.
  header.u16(2, detail::findHpcDecorator(t) != nullptr ? 1 : 0);
  std::vector<unsigned char> blob = header.bytes();
  // The model adds its block to the blob that already holds the header, and the info block goes
  // behind both. For a 52-byte record this gives 4 + 52 + 24 = 80 bytes, the point where a
  // temperature extension begins.
  model.SerializeToBlob(blob);
  RecordBytes const info = extensionInfo(t.GetCalibMode(), nestedMode);
  blob.insert(blob.end(), info.bytes().begin(), info.bytes().end());
  return blob;
}

}  // namespace

std::vector<unsigned char> serializeToQdxBlob(ICalibrationTransformator const& transformation) {
  // Measurement-mode info would make the record writers below choose their reference layouts, so
  // such a transformation is refused before any byte is produced.
  if (transformation.GetMeasurementModeInfo()) {
    QARN_THROW(std::logic_error("invalid serialization: a reference transformator is serialized as a normal one"));
  }
  // A reference cast: a transformation without the serialization interface throws std::bad_cast.
  auto const& model = dynamic_cast<ICalibrationSerializationTransformators const&>(transformation);
  std::vector<unsigned char> blob = headerBlockAndInfo(transformation, model, nestedCalibMode(transformation));
  auto const constants = compensating(transformation);
  // A list of one temperature gets no extension; two is the least that does. The extension is the
  // last part of the blob.
  if (transformation.GetStrategyID() == 9 && constants && constants->GetTemperatures().size() >= 2) {
    std::vector<double> const temperatures = constants->GetTemperatures();
    detail::checkBlobCount(temperatures.size(), "temperatures");
    RecordBytes extension(20);
    extension.u16(0, kTemperatureMagic);
    // The length covers header and values: three temperatures give 20 + 24 = 44. The offset 20 at
    // byte 12 counts from the start of the extension. QdxBlobReader remembers a blob with an
    // extension only if magic, length, offset and count agree with this layout, so a change here
    // has to be made there too.
    extension.u32(4, static_cast<std::uint32_t>(20 + 8 * temperatures.size()));
    extension.i32(8, constants->GetCompensationMode());
    extension.u32(12, 20);
    extension.u16(16, static_cast<std::uint16_t>(temperatures.size()));
    extension.appendDoubles(temperatures);
    blob.insert(blob.end(), extension.bytes().begin(), extension.bytes().end());
  }
  return blob;
}

std::vector<unsigned char> serializeToQdxBlob(ICalibrationTransformator const& transformation, std::uint8_t polarity,
                                              std::uint8_t acquisitionMode, std::uint8_t scanMode, std::uint8_t msmsLevel) {
  // The info is set on a clone, so the caller's transformation stays as it was.
  std::unique_ptr<ICalibrationTransformator> const copy = clone(transformation);
  int const strategy = copy->GetStrategyID();
  // Only these strategies get the measurement-mode info, which makes the time-of-flight writers
  // add the tail. For the others the four arguments have no effect on the blob.
  if (strategy == 1 || strategy == 9 || strategy == 12 || strategy == 13) {
    IMeasurementModeInfoPtr const info = createMeasurementModeInfo();
    info->SetPolarity(polarity);
    info->SetAcquisitionMode(acquisitionMode);
    info->SetScanMode(scanMode);
    info->SetMSMSLevel(msmsLevel);
    copy->SetMeasurementModeInfo(info);
  }
  // A transformation that cannot be written is refused as in the plain blob, not written empty.
  auto const& model = dynamic_cast<ICalibrationSerializationTransformators const&>(*copy);
  // A reference blob carries -1 as its nested mode; nestedCalibMode is used for plain blobs only.
  std::vector<unsigned char> blob = headerBlockAndInfo(*copy, model, -1);
  auto const constants = compensating(*copy);
  if (strategy == 9 && constants && constants->GetTemperatures().size() >= 2) {
    std::vector<double> const temperatures = constants->GetTemperatures();
    std::vector<double> const factors = constants->GetCorrectionFactors();
    detail::checkBlobCount(temperatures.size(), "temperatures");
    detail::checkBlobCount(factors.size(), "correction factors");
    RecordBytes extension(28);
    extension.u16(0, kReferenceTemperatureMagic);
    extension.u32(4, static_cast<std::uint32_t>(28 + 8 * (temperatures.size() + factors.size())));
    extension.u16(8, constants->IsTemperatureCompensated() ? 1 : 0);
    extension.i32(12, constants->GetCompensationMode());
    extension.u32(16, temperatures.empty() ? 0u : 28u);
    // The factors follow the temperatures. With two of each, the factors start at 28 + 16 = 44 and
    // the length is 60. The two lists are counted separately, and the factors may be empty, which
    // gives offset 0; the temperatures number at least two here.
    extension.u32(20, factors.empty() ? 0u : static_cast<std::uint32_t>(28 + 8 * temperatures.size()));
    extension.u16(24, static_cast<std::uint16_t>(temperatures.size()));
    extension.u16(26, static_cast<std::uint16_t>(factors.size()));
    extension.appendDoubles(temperatures);
    extension.appendDoubles(factors);
    blob.insert(blob.end(), extension.bytes().begin(), extension.bytes().end());
  }
  return blob;
}

namespace Transformation {

// The record size follows from two questions, whether the constants compensate and whether
// measurement-mode info is set: 40 bytes for neither, 44 for info only, 52 for compensation only,
// 64 for both. The record is completed before it is appended, so a refusal on the way leaves the
// blob unchanged.
void SerializeTofToBlob(ICalibrationTransformator const& transformation, std::vector<unsigned char>& blob) {
  auto const constants = compensating(transformation);
  IMeasurementModeInfoPtr const info = transformation.GetMeasurementModeInfo();
  if (constants && info) {
    requireReferenceData(*constants);
    RecordBytes record = tof1Record(transformation, 64);
    record.i32(40, compensationCode(constants->GetCompensationMode()));
    putTail(record, 44, *info);
    // Only the first temperature and the first factor fit into this record. The full lists go into
    // the reference extension, if one is written.
    record.f64(48, constants->GetTemperatures().front());
    record.f64(56, constants->GetCorrectionFactors().front());
    detail::appendBlock(blob, record);
  } else if (constants) {
    RecordBytes record = tof1Record(transformation, 52);
    record.i32(40, compensationCode(constants->GetCompensationMode()));
    std::vector<double> const temperatures = constants->GetTemperatures();
    // The record has room for one temperature, at byte 44; with an empty list the field is not
    // filled in from the constants.
    if (!temperatures.empty()) record.f64(44, temperatures.front());
    detail::appendBlock(blob, record);
  } else {
    RecordBytes record = tof1Record(transformation, info ? 44 : 40);
    if (info) putTail(record, 40, *info);
    detail::appendBlock(blob, record);
  }
}

// The same two questions pick the size here: 56, 60, 68 or 80 bytes. Unlike the first-generation
// records, the compensating forms carry whole lists behind the fixed part, with offsets counted
// from the record start.
void SerializeTof2ToBlob(ICalibrationTransformator const& transformation, std::vector<unsigned char>& blob) {
  auto const constants = compensating(transformation);
  IMeasurementModeInfoPtr const info = transformation.GetMeasurementModeInfo();
  if (constants && info) {
    requireReferenceData(*constants);
    std::vector<double> const temperatures = constants->GetTemperatures();
    std::vector<double> const factors = constants->GetCorrectionFactors();
    detail::checkBlobCount(temperatures.size(), "temperatures");
    detail::checkBlobCount(factors.size(), "correction factors");
    RecordBytes record = tof2Record(transformation, 80);
    putTail(record, 56, *info);
    record.i32(64, compensationCode(constants->GetCompensationMode()));
    record.u32(68, 80);
    // Three temperatures put the factors at 80 + 24 = 104. Neither offset needs a case for an
    // empty list, since requireReferenceData has refused that above.
    record.u32(72, static_cast<std::uint32_t>(80 + 8 * temperatures.size()));
    record.u16(76, static_cast<std::uint16_t>(temperatures.size()));
    record.u16(78, static_cast<std::uint16_t>(factors.size()));
    record.appendDoubles(temperatures);
    record.appendDoubles(factors);
    detail::appendBlock(blob, record);
  } else if (constants) {
    std::vector<double> const temperatures = constants->GetTemperatures();
    detail::checkBlobCount(temperatures.size(), "temperatures");
    RecordBytes record = tof2Record(transformation, 68);
    // The mode goes in unchanged here, while the reference form above stores compensationCode of
    // it. The two fields must not be read alike.
    record.i32(56, constants->GetCompensationMode());
    record.u32(60, temperatures.empty() ? 0u : 68u);
    record.u16(64, static_cast<std::uint16_t>(temperatures.size()));
    record.appendDoubles(temperatures);
    detail::appendBlock(blob, record);
  } else {
    RecordBytes record = tof2Record(transformation, info ? 60 : 56);
    if (info) putTail(record, 56, *info);
    detail::appendBlock(blob, record);
  }
}

}  // namespace Transformation

namespace CCOConversionUtil {

namespace {
// Marked noreturn because the translations below end their default case with this call and have no
// return after it.
[[noreturn]] void throwBadMode() {
  QARN_THROW(std::invalid_argument("Invalid temperature compensation mode: NONE, MODE1 and MODE2 are possible"));
}
}  // namespace

// Modes 0 and 1 both become 0, so the way back is not exact: 1 turns into 0 and stays 0. Modes 2
// and 3 survive the round trip. Any value outside 0 to 3 throws.
std::int32_t TranslateTOF1toTOF2TempCompMode(std::int32_t mode) {
  switch (mode) {
    case 0: return 0;
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    default: throwBadMode();
  }
}

// Never yields 1. Each result translates back to the mode it came from: 1 to 2 to 1, and 2 to 3 to
// 2. Values outside 0 to 2 throw.
std::int32_t TranslateTOF2toTOF1TempCompMode(std::int32_t mode) {
  switch (mode) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 3;
    default: throwBadMode();
  }
}

}  // namespace CCOConversionUtil
}  // namespace qarn::calibration
