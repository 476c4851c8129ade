/*
 * Turns the binary records of a calibration blob into transformation objects. readBlock picks a
 * layout by type, reads the fixed-size record at the cursor, then fetches the arrays and
 * polynomial blocks the record points to, and hands the decoded numbers to factories. Offsets
 * inside a record count from its own first byte, not from the start of the blob. The cursor is
 * shared state: wherever the last read leaves it, the HPC block or extension is expected next, so
 * the order of reads is part of the format.
 */
#include "serialization/blob_record_readers.hpp"

#include <calibration-core/factories/constants_factories.hpp>
#include <calibration-core/factories/measurement_mode_info_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>

#include "serialization/blob_fields.hpp"

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>

#include <iostream>
#include <stdexcept>
#include <string>

namespace qarn::calibration::detail {

namespace {

using Mode = ICalibrationConstantsFunctionalTemperatureCompensation::ENUM_TEMPERATURE_COMPENSATION_MODE;

/// An array or polynomial block that a record places outside the blob.
char const* const kBlockInvalid =
    "qarn::calibration::deserializeFromQdxBlob: Invalid serialization: data invalid. Was data written with newer software?";

// Size of a polynomial's fixed part without its coefficients. The range checked before a seek and
// the bytes then read both use it, so they stay in step.
constexpr std::int64_t kPolynomialBlockBytes = 32;

// Passes ownership from std::unique_ptr to the boost pointer that build takes. If boost cannot
// allocate its reference count, it deletes the object itself, so nothing leaks after release().
template <class T>
boost::shared_ptr<T> shared(std::unique_ptr<T> p) {
  return boost::shared_ptr<T>(p.release());
}

ICalibrationTransformatorPtr build(ICalibrationConstantsFunctionalPtr const& functional, ICalibrationConstantsPhysicalPtr const& physical) {
  return ICalibrationTransformatorPtr(createTransformator(functional, physical).release());
}

/// Code 0 is mode 2, code 1 mode 1, every other code mode 0.
Mode modeOfCode(std::int32_t code) {
  if (code == 0) return Mode::TEMPERATURE_COMPENSATION_REFERENCE;
  if (code == 1) return Mode::TEMPERATURE_COMPENSATION_ONE_TEMPERATURE;
  return Mode::TEMPERATURE_COMPENSATION_STORED_UNCOMPENSATED;
}

// The records of types 1 to 4 and 6 to 12 begin with these two reals, so one helper serves them
// all.
ICalibrationConstantsPhysicalPtr tofPhysical(unsigned char const* r) {
  return createCalibrationConstantsPhysicalTOF(f64At(r, 0), f64At(r, 8));
}

/// The transformation of a `_TOF_CAL_PARAM` record (also the base of types 6, 7 and 8).
ICalibrationTransformatorPtr tof1(unsigned char const* r) {
  // Reads bytes 0 to 39, so r must point to at least 40 bytes.
  return build(createCalibrationConstantsFunctionalTOF1(f64At(r, 16), f64At(r, 24), f64At(r, 32)), tofPhysical(r));
}

/// The measurement mode of a 4-byte tail: polarity, acquisition mode, MS/MS level, scan mode.
void setMeasurementMode(ICalibrationTransformator& t, unsigned char const* tail) {
  // The factory's argument order differs from the stored order: each pair of neighbouring bytes is
  // swapped.
  t.SetMeasurementModeInfo(createMeasurementModeInfo(tail[1], tail[0], tail[3], tail[2]));
}

// Reads one polynomial at the cursor. Its coefficient offset counts from the polynomial's own
// start, not from the enclosing record. A block at 200 with offset 32 and count 3 takes 24 bytes
// from 232 and leaves the cursor at 256; without coefficients the cursor stays at 232.
ICalibrationPolynomialSimplePtr simplePolynomial(BlobCursor& cursor) {
  std::int64_t const start = cursor.position();
  auto const r = cursor.read<kPolynomialBlockBytes>();
  std::vector<double> coefficients = cursor.array(start, u32At(r.data(), 28), u16At(r.data(), 26), kBlockInvalid);
  ICalibrationPolynomialSimplePtr const polynomial = createCalibrationPolynomialSimple();
  polynomial->SetPolynomialCoefficients(coefficients);
  polynomial->SetParentMass(f64At(r.data(), 0));
  polynomial->SetMinArg(f64At(r.data(), 8));
  polynomial->SetMaxArg(f64At(r.data(), 16));
  return polynomial;
}

// Builds a transformation for modes 0, 1, 4 and 5; every other mode throws. Most of the reals lie
// at offsets that are not multiples of 8, which is fine because f64At assembles them byte by byte.
ICalibrationTransformatorPtr ftms(unsigned char const* r) {
  ICalibrationConstantsPhysicalFTMSPtr const physical = createCalibrationConstantsPhysicalFTMS();
  if (!physical) {
    QARN_THROW(std::invalid_argument("CCOConversionUtil::MapQDX2CCO( const FTMSCalibrationBlock& constantsQDX): failed to create physConsts object"));
  }
  std::int32_t const mode = i32At(r, 0);
  static logging::Logger log = logging::Logger::getLogger("qarn.calibration_core.CCOConversionUtil.MapQDX2CCO");
  logging::LoggerStream(log, logging::Level::TRACE) << "Mapping FTMS calibration constants CalibMode " << mode;
  // The unsigned cast lets one comparison catch negative modes too: -1 becomes 4294967295.
  if (static_cast<std::uint32_t>(mode) > 6) {
    QARN_THROW(std::invalid_argument("Invalid FTMS Mode: 0, 1, 2, 3, 4, 5 and 6 are possible, got " + std::to_string(mode)));
  }
  ICalibrationConstantsFunctionalFTMSPtr functional;
  if (mode == 0 || mode == 4) {
    // The linear constants take two reals; the one at offset 4 belongs to the quadratic form only.
    functional = createCalibrationConstantsFunctionalFTMS04(f64At(r, 12), f64At(r, 20));
  } else if (mode == 1 || mode == 5) {
    ICalibrationConstantsFunctionalFTMS1356Ptr const quadratic =
        createCalibrationConstantsFunctionalFTMS1356(f64At(r, 4), f64At(r, 12), f64At(r, 20), mode);
    quadratic->SetTilt(i32At(r, 28) != 0);
    functional = quadratic;
  } else if (mode == 2) {
    QARN_THROW(std::runtime_error("MapQDX2CCO: CalibMode 2 not implemented."));
  } else {
    QARN_THROW(std::runtime_error("MapQDX2CCO: CalibMode 3 and 6 not implemented."));
  }
  physical->SetSize(i32At(r, 32));
  physical->SetFrequencyLow(f64At(r, 40));
  physical->SetFrequencyWidth(f64At(r, 48));
  // An extension info block behind the record can replace this mode later.
  functional->SetCalibMode(mode);
  functional->SetFTMSRawMode(i32At(r, 36));
  return build(functional, physical);
}

// start is the first byte of the record, from which the three array offsets count. The arrays are
// fetched before anything is built, so one that leaves the blob throws first.
ICalibrationTransformatorPtr psd(BlobCursor& cursor, std::int64_t start) {
  auto const r = cursor.read<104>();
  unsigned char const* p = r.data();
  std::vector<double> const first = cursor.array(start, u32At(p, 84), u16At(p, 96), kBlockInvalid);
  std::vector<double> const spc = cursor.array(start, u32At(p, 88), u16At(p, 98), kBlockInvalid);
  // Read last, so the cursor ends behind this array, or behind the previous non-empty one when it
  // is absent.
  std::vector<double> const ocp = cursor.array(start, u32At(p, 92), u16At(p, 100), kBlockInvalid);
  ICalibrationTransformatorPtr const base = tof1(p);
  std::int32_t const mode = i32At(p, 80);
  // Stays null unless the mode is 2, and is passed to the factory either way.
  ICalibrationPolynomialPSDPtr polynomial;
  if (mode == 1) {
    QARN_THROW(std::runtime_error("CCOConversionUtil::MapQDX2CCO: classic psd mode (mode 1) is not supported any more."));
  } else if (mode == 2) {
    // The last two values are stored as 32-bit integers, which a double holds exactly.
    polynomial = createCalibrationPolynomialPSDFAST(spc, ocp, f64At(p, 40), f64At(p, 48), f64At(p, 56), f64At(p, 64),
                                                    static_cast<double>(i32At(p, 72)), static_cast<double>(i32At(p, 76)));
  } else if (mode == 0) {
    std::cout << "warning: CCOConversionUtil::MapQDX2CCO: unknown psd mode." << std::endl;
  }
  return createCalibrationTransformatorPSD(base, polynomial);
}

// The 104-byte record opens with the 40 bytes that tof1 reads; the polynomial's fields follow.
ICalibrationTransformatorPtr zelt1(BlobCursor& cursor, std::int64_t start) {
  auto const r = cursor.read<104>();
  unsigned char const* p = r.data();
  // The 32-bit offset sits at byte 98, straight after the flag area, so it is not aligned;
  // decoding by bytes allows that.
  std::vector<double> const coefficients = cursor.array(start, u32At(p, 98), u16At(p, 102), kBlockInvalid);
  ICalibrationPolynomialZELT1Ptr const polynomial = createCalibrationPolynomialZELT1();
  polynomial->SetZELTCoefficients(coefficients);
  polynomial->SetParentMassCalib(f64At(p, 40));
  polynomial->SetMinCalibTime(f64At(p, 48));
  polynomial->SetMaxCalibTime(f64At(p, 56));
  polynomial->SetParentMass(f64At(p, 64));
  polynomial->SetTimeZELT(f64At(p, 72));
  polynomial->SetMinIndex(i32At(p, 88));
  polynomial->SetMaxIndex(i32At(p, 92));
  polynomial->SetIgnoreIndexBounds(u8At(p, 96) != 0);
  polynomial->SetTimeCorr(f64At(p, 80));
  return createCalibrationTransformatorZELT1(polynomial, tof1(p));
}

// The 100-byte record opens with the tof1 fields and locates up to three further parts. They are
// read in a fixed order, because the last one read decides where the cursor stays.
ICalibrationTransformatorPtr zelt2(BlobCursor& cursor, std::int64_t start) {
  auto const r = cursor.read<100>();
  unsigned char const* p = r.data();
  // Global polynomial (always; an offset of 0 reads the record's own first 32 bytes), the chain of
  // parents, each behind where the one before ended, then the VC0 coefficients.
  cursor.seekBlock(start, u32At(p, 88), kPolynomialBlockBytes, kBlockInvalid);
  ICalibrationPolynomialSimplePtr const global = simplePolynomial(cursor);
  std::uint16_t const parentCount = u16At(p, 84);
  std::vector<ICalibrationPolynomialSimplePtr> parents;
  if (parentCount != 0) {
    // Only the first parent is located by an offset. Later ones start where the previous
    // coefficients ended, and one that runs past the blob fails with the read error instead of
    // this message.
    cursor.seekBlock(start, u32At(p, 92), kPolynomialBlockBytes, kBlockInvalid);
    for (std::uint16_t i = 0; i < parentCount; ++i) parents.push_back(simplePolynomial(cursor));
  }
  // With no such array the cursor stays behind the last polynomial read, and an extension is
  // looked for there.
  std::vector<double> const vc0 = cursor.array(start, u32At(p, 96), u16At(p, 86), kBlockInvalid);
  ICalibrationPolynomialZELT2Ptr const polynomial = createCalibrationPolynomialZELT2();
  polynomial->SetParentMassMeas(f64At(p, 40));
  polynomial->SetTimeCorr(f64At(p, 56));
  polynomial->SetTimeZELT(f64At(p, 48));
  polynomial->SetIgnoreIndexBounds(u8At(p, 80) != 0);
  polynomial->SetInterpolationMode(i32At(p, 64));
  polynomial->SetMaxIndex(i32At(p, 76));
  polynomial->SetMinIndex(i32At(p, 72));
  polynomial->SetParentPolynomials(parents);
  polynomial->SetGlobalPolynomial(global);
  polynomial->SetVC0Coeffs(vc0);
  return createCalibrationTransformatorZELT2(polynomial, tof1(p));
}

}  // namespace

// Accepts exactly the types that have a case in readBlock. deserializeFromQdxBlob asks here first
// and returns null for the rest, so a new type must be added in both places.
bool knownBlockType(std::uint16_t type) {
  return (type >= 1 && type <= 4) || (type >= 6 && type <= 12) || type == 0x101 || type == 0x1001 || type == 0x1002;
}

ICalibrationTransformatorPtr readBlock(BlobCursor& cursor, std::uint16_t type) {
  // Taken before the record is read, since reading moves the cursor. Behind the 4-byte blob header
  // start is 4, so a record offset of 68 means byte 72 of the blob.
  std::int64_t const start = cursor.position();
  switch (type) {
    // The temporary array lives until the end of this statement, long enough for tof1 to decode
    // it.
    case 1: return tof1(cursor.read<40>().data());
    // The type 1 layout with a 4-byte measurement mode tail behind it.
    case 4: {
      auto const r = cursor.read<44>();
      ICalibrationTransformatorPtr const t = tof1(r.data());
      setMeasurementMode(*t, r.data() + 40);
      return t;
    }
    case 3: {
      auto const r = cursor.read<52>();
      unsigned char const* p = r.data();
      // The record holds a single temperature, which becomes a one-element list.
      std::unique_ptr<ICalibrationConstantsFunctionalTemperatureCompensation> constants =
          createCalibrationConstantsFunctionalTOF1TemperatureCompensation(f64At(p, 16), f64At(p, 24), f64At(p, 32),
                                                                         std::vector<double>{f64At(p, 44)}, modeOfCode(i32At(p, 40)));
      return build(shared(std::move(constants)), tofPhysical(p));
    }
    case 2: {
      auto const r = cursor.read<64>();
      unsigned char const* p = r.data();
      std::unique_ptr<ICalibrationConstantsFunctionalTemperatureCompensation> constants =
          createCalibrationConstantsFunctionalTOF1TemperatureCompensation(f64At(p, 16), f64At(p, 24), f64At(p, 32),
                                                                         std::vector<double>{f64At(p, 48)},
                                                                         std::vector<double>{f64At(p, 56)}, modeOfCode(i32At(p, 40)));
      ICalibrationTransformatorPtr const t = build(shared(std::move(constants)), tofPhysical(p));
      // Here the 4 bytes lie inside the record, between the mode code at 40 and the real at 48.
      setMeasurementMode(*t, p + 44);
      return t;
    }
    case 9:
    case 11: {
      // Type 9 is type 11 without the 4-byte tail. Both go into one 60-byte buffer so the decoding
      // below is shared; for type 9 the last 4 bytes stay zero and are not used.
      std::array<unsigned char, 60> r{};
      if (type == 9) {
        auto const plain = cursor.read<56>();
        std::copy(plain.begin(), plain.end(), r.begin());
      } else {
        r = cursor.read<60>();
      }
      unsigned char const* p = r.data();
      ICalibrationTransformatorPtr const t =
          build(createCalibrationConstantsFunctionalTOF2(f64At(p, 16), f64At(p, 24), f64At(p, 32), f64At(p, 40), f64At(p, 48)),
                tofPhysical(p));
      if (type == 11) setMeasurementMode(*t, p + 56);
      return t;
    }
    case 10: {
      auto const r = cursor.read<68>();
      unsigned char const* p = r.data();
      std::vector<double> const temperatures = cursor.array(start, u32At(p, 60), u16At(p, 64), kBlockInvalid);
      // This type stores the mode's own number. Types 2, 3 and 12 store a code that modeOfCode
      // translates, where 0 stands for the reference mode, so the two conversions must not be
      // exchanged.
      Mode const mode = ICalibrationConstantsFunctionalTemperatureCompensation::compensationModeFromInt(i32At(p, 56));
      return build(shared(createCalibrationConstantsFunctionalTOF2TemperatureCompensation(
                       f64At(p, 16), f64At(p, 24), f64At(p, 32), f64At(p, 40), f64At(p, 48), temperatures, mode)),
                   tofPhysical(p));
    }
    case 12: {
      auto const r = cursor.read<80>();
      unsigned char const* p = r.data();
      std::vector<double> const temperatures = cursor.array(start, u32At(p, 68), u16At(p, 76), kBlockInvalid);
      // Fetched after the temperatures, so the cursor ends behind the factors when there are any.
      std::vector<double> const factors = cursor.array(start, u32At(p, 72), u16At(p, 78), kBlockInvalid);
      ICalibrationTransformatorPtr const t =
          build(shared(createCalibrationConstantsFunctionalTOF2TemperatureCompensation(f64At(p, 16), f64At(p, 24), f64At(p, 32),
                                                                                      f64At(p, 40), f64At(p, 48), temperatures,
                                                                                      factors, modeOfCode(i32At(p, 64)))),
                tofPhysical(p));
      setMeasurementMode(*t, p + 56);
      return t;
    }
    case 0x101: return ftms(cursor.read<56>().data());
    // Unlike the TOF records, this one stores the functional constants first and the physical ones
    // behind them.
    case 0x1001: {
      auto const r = cursor.read<40>();
      unsigned char const* p = r.data();
      ICalibrationConstantsFunctionalHalveryPtr const functional = createCalibrationConstantsFunctionalHalvery();
      functional->SetC0(f64At(p, 0));
      functional->SetC1(f64At(p, 8));
      functional->SetC2(f64At(p, 16));
      ICalibrationConstantsPhysicalHalveryPtr const physical = createCalibrationConstantsPhysicalHalvery();
      physical->SetBeginRawMass(f64At(p, 24));
      physical->SetMeasurementsPerRawMass(f64At(p, 32));
      return build(functional, physical);
    }
    // The record has no physical constants, so a newly created object is passed in their place.
    case 0x1002: {
      auto const r = cursor.read<16>();
      ICalibrationConstantsFunctionalLinearPtr const functional = createCalibrationConstantsFunctionalLinear();
      functional->SetC0(f64At(r.data(), 0));
      functional->SetC1(f64At(r.data(), 8));
      return ICalibrationTransformatorPtr(
          createCalibrationTransformatorLinear(functional, createCalibrationConstantsPhysicalLinear()).release());
    }
    case 6: return psd(cursor, start);
    case 7: return zelt1(cursor, start);
    case 8: return zelt2(cursor, start);
    // Null for a type without a layout; the cursor has not moved.
    default: return {};
  }
}

// Wraps inner in an HPC transformation. The coefficients have no offset field: they follow the
// 40-byte block, so the cursor must stand right behind the base record's last data. A count of 3
// takes 24 more bytes; too few left throws the read error, and a count of 0 gives an empty list.
ICalibrationTransformatorPtr readHpcBlock(BlobCursor& cursor, ICalibrationTransformatorPtr const& inner) {
  auto const r = cursor.read<40>();
  unsigned char const* p = r.data();
  std::vector<double> const coefficients = cursor.doubles(u16At(p, 34));  // directly behind the block
  ICalibrationPolynomialHPCPtr const polynomial =
      createCalibrationPolynomialHPC(coefficients, f64At(p, 0), f64At(p, 8), f64At(p, 16), f64At(p, 24));
  ICalibrationTransformatorHPCPtr const hpc = createCalibrationTransformatorHPC(inner, polynomial);
  hpc->SetUseHPC(u8At(p, 32) != 0);
  return hpc;
}

}  // namespace qarn::calibration::detail
