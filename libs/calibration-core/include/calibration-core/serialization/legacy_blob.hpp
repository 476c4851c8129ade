#pragma once

// The legacy binary calibration form (the calibration blob of the older analysis format): a 4-byte
// header (block type, extension kind), the model's record with its arrays, an optional HPC block,
// an optional extension info block with the calibration modes and an optional temperature
// extension. All numbers little-endian, records packed.
//
// Block types: 1 TOF1, 2 TOF1 temperature-compensated reference, 3 TOF1 temperature-compensated,
// 4 TOF1 reference, 6 PSD, 7 ZELT1, 8 ZELT2, 9 TOF2, 10 TOF2 temperature-compensated, 11 TOF2
// reference, 12 TOF2 temperature-compensated reference, 0x101 FTMS, 0x1001 ion trap, 0x1002 linear.

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <cstdint>
#include <vector>

namespace qarn::calibration {

/// The plain blob of `transformation`: header (its serialize type; extension kind 1 when its chain
/// holds an HPC correction), its SerializeToBlob, the extension info block (calibration mode and
/// nested calibration mode) and, for a temperature-compensated TOF1 model with two temperatures or
/// more, the temperature extension. A transformation with a measurement mode throws std::logic_error
/// "invalid serialization: a reference transformator is serialized as a normal one"; one without
/// the serialisation interface std::bad_cast.
std::vector<unsigned char> serializeToQdxBlob(ICalibrationTransformator const& transformation);

/// The reference blob of a copy of `transformation` carrying the measurement mode given (time-of-
/// flight models only; the others are written without one): nested calibration mode -1 and, for a
/// temperature-compensated TOF1 model with two temperatures or more, the reference temperature
/// extension with the correction factors. A transformation without the serialisation interface
/// throws std::bad_cast.
std::vector<unsigned char> serializeToQdxBlob(ICalibrationTransformator const& transformation, std::uint8_t polarity,
                                              std::uint8_t acquisitionMode, std::uint8_t scanMode, std::uint8_t msmsLevel);

/// Reads a blob: an empty blob, and a block type the form does not know, give an empty pointer;
/// anything malformed throws. A read of the next bytes (header, record, HPC block and its
/// coefficients, extension blocks, a chained parent polynomial) that needs more than the blob holds
/// throws std::runtime_error "ReadAndThrow: fileAccess.Read(pBuffer, Bytes) is false:
/// CVXQBaseException::READ_NUMBER_OF_BYTES". An array or polynomial block that a record places by
/// an offset is checked against the blob in 64 bits before anything is read or allocated; one that
/// leaves the blob throws std::runtime_error "<reader>: Invalid serialization: data invalid. Was
/// data written with newer software?", the reader being qarn::calibration::deserializeFromQdxBlob
/// for the block, qarn::calibration::DeserializeExtension or DeserializeRefExtension for the
/// temperature extensions. The blob is only read.
ICalibrationTransformatorPtr deserializeFromQdxBlob(std::vector<unsigned char> const& blob);

namespace Transformation {

/// Append the record (and arrays) of a first- or second-generation time-of-flight model: the
/// record type follows from whether the functional constants are temperature-compensating and
/// whether a measurement mode is held (types 1 to 4, 9 to 12).
void SerializeTofToBlob(ICalibrationTransformator const& transformation, std::vector<unsigned char>& blob);
void SerializeTof2ToBlob(ICalibrationTransformator const& transformation, std::vector<unsigned char>& blob);

}  // namespace Transformation

namespace CCOConversionUtil {

/// Temperature-compensation modes between the generations: TOF1 0, 1, 2, 3 are TOF2 0, 0, 1, 2;
/// TOF2 0, 1, 2 are TOF1 0, 2, 3. Other values throw std::invalid_argument "Invalid temperature
/// compensation mode: NONE, MODE1 and MODE2 are possible".
std::int32_t TranslateTOF1toTOF2TempCompMode(std::int32_t mode);
std::int32_t TranslateTOF2toTOF1TempCompMode(std::int32_t mode);

}  // namespace CCOConversionUtil
}  // namespace qarn::calibration
