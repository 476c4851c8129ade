// Calibrators in their wrappings: the binary calibrator form, the refused text forms and the
// versioned reference-transformation record.

#include "ami_test_support.hpp"

#include <calibrator-ami-reader/cac_exception.hpp>
#include <calibrator-ami-reader/calibrator_deserialization.hpp>

#include <calibration-core/serialization/transformation_text.hpp>

#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace ami_test;
using namespace qarn::io::ami_reader;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;

// The record reader logs under its own name, so these checks see its lines only.
constexpr char const* kLogger = "qarn.io.amiReader.deserializeReferenceCalibrator";

// Wraps a blob as the length-prefixed array that the stream operator for calibrators reads. Damage
// can thus be placed inside the blob, with the array intact, or in the array itself.
Bytes binaryForm(Bytes const& blob) {
  Bytes out;
  ami::TaggedWriter w(out);
  w.byteArray(blob);
  return out;
}

// Sets both the blob and the text. The tests pass a blob for version 1.0 and a text for 0.2 and
// leave the other one empty.
Bytes referenceRecord(ami::Version v, Bytes const& blob, std::string const& text = "") {
  ami::ReferenceTransformation r;
  r.version = v;
  r.calibrator.blob = blob;
  r.calibrator.text = text;
  return ami::encode(r);
}

// A pointer that already holds a calibrator. Tests start from it to tell a pointer that was
// cleared from one that was never touched; a null start would hide the difference.
ICalibrationTransformatorPtr earlier() { return cal::deserializeFromQdxBlob(tofBlob(42.0)); }

TEST(BinaryCalibratorForm, DecodesTheBlobAndGivesNothingForAnUnknownType) {
  ICalibrationTransformatorPtr p = earlier();
  EXPECT_EQ(readFrom(binaryForm(tofBlob(1.0)), [&](auto& in) { in >> p; }), 0u);
  ASSERT_TRUE(p);
  EXPECT_EQ(tof1C1(p), tof1C1(cal::deserializeFromQdxBlob(tofBlob(1.0))));
  // An unknown block type is no error: the read succeeds and leaves a null pointer, so callers
  // have to test the pointer even when nothing was thrown.
  readFrom(binaryForm(unknownTypeBlob()), [&](auto& in) { in >> p; });
  EXPECT_FALSE(p);
  // Filled again because the read above emptied it; otherwise the empty blob would prove nothing.
  p = earlier();
  readFrom(binaryForm({}), [&](auto& in) { in >> p; });
  EXPECT_FALSE(p);
}

TEST(BinaryCalibratorForm, UndecodableBytesAreReportedAndClearThePointer) {
  ICalibrationTransformatorPtr p = earlier();
  // The array itself is complete here and only its content is cut, so the failure comes from the
  // decoder. Its own message, starting at ReadAndThrow, is kept behind the text that names the
  // form.
  std::string const text = thrownText<CACException>([&] { readFrom(binaryForm(truncatedBlob()), [&](auto& in) { in >> p; }); });
  EXPECT_EQ(text.rfind("CACException The binary calibrator of binary calibrator form cannot be decoded: ReadAndThrow", 0), 0u)
      << text;
  EXPECT_FALSE(p);

  p = earlier();
  Bytes bytes = truncatedBlob();
  // The operator that takes the bytes directly follows the same rules as the stream one: the
  // decoder's failure is turned into a CACException and the pointer is cleared first.
  EXPECT_THROW(bytes >> p, CACException);
  EXPECT_FALSE(p);
  bytes = tofBlob(3.0);
  // Comparing addresses shows that the operator returns its left operand itself and not a copy.
  EXPECT_EQ(&(bytes >> p), &bytes);
  EXPECT_TRUE(p);
  // The plain decoder call lets the decoder's own error through.
  EXPECT_THROW(CreateTransformator(truncatedBlob()), std::runtime_error);
  // A readable blob gives a calibrator through the plain call too; the two ways differ only in how
  // a failure is reported.
  EXPECT_TRUE(CreateTransformator(tofBlob()));
}

TEST(BinaryCalibratorForm, ByteArrayReadFailuresPropagate) {
  Bytes bytes = binaryForm(tofBlob());
  // The stored length still counts the dropped byte, so reading the array fails before the decoder
  // runs. That is why the pointer keeps its calibrator here, while a blob that was read but cannot
  // be decoded clears it.
  bytes.resize(bytes.size() - 1);
  ICalibrationTransformatorPtr p = earlier();
  EXPECT_EQ(binaryFailureCode([&] { readFrom(bytes, [&](auto& in) { in >> p; }); }), qarn::binaryio::errc::position_out_of_bounds);
  EXPECT_TRUE(p);  // nothing was decoded
}

TEST(TextCalibratorForms, AreRefusedAfterTheirTextWasConsumed) {
  Bytes bytes;
  ami::TaggedWriter w(bytes);
  w.text("V3.0CCalibrator 1 1 0 0 0 0");
  // Four marker bytes behind the text. Exactly 4 left over shows that the text was consumed as a
  // whole and nothing after it.
  w.u32(0xDEADBEEF);
  ICalibrationTransformatorPtr p;
  std::uint64_t left = 0;
  EXPECT_EQ(thrownText<std::runtime_error>([&] {
              qarn::binaryio::IHeapBinary in(bytes.data(), bytes.size());
              try {
                ExtractFromStream(in, p);
              } catch (...) {
                left = in.remaining();
                throw;
              }
            }),
            "Untested code path.");
  EXPECT_EQ(left, 4u);

  // From a standard text stream one word is taken before the refusal: "first" is gone and the next
  // read gives "second".
  std::istringstream text("first second");
  EXPECT_EQ(thrownText<std::runtime_error>([&] { text >> p; }), "Untested code path.");
  std::string next;
  text >> next;
  EXPECT_EQ(next, "second");
}

TEST(ReferenceTransformationRecord, VersionOneZeroHoldsTheBinaryForm) {
  ICalibrationTransformatorPtr p;
  bool result = false;
  std::string const log = capturedLog(
      [&] { EXPECT_EQ(readFrom(referenceRecord({1, 0}, tofBlob(2.0)), [&](auto& in) { result = DeserializeReferenceCalibrator(in, p); }), 0u); });
  EXPECT_TRUE(result);
  EXPECT_EQ(tof1C1(p), tof1C1(cal::deserializeFromQdxBlob(tofBlob(2.0))));
  EXPECT_EQ(linesOf(log, "DEBUG", kLogger), "version = 1.0\n");

  // A blob that gives no transformation empties the pointer, even when it held one.
  p = earlier();
  // Returns false without throwing. The result therefore tells whether a transformation is there,
  // not whether the record was well formed.
  readFrom(referenceRecord({1, 0}, unknownTypeBlob()), [&](auto& in) { result = DeserializeReferenceCalibrator(in, p); });
  EXPECT_FALSE(result);
  EXPECT_FALSE(p);

  // One the decoder refuses is reported, and the earlier calibrator is not kept.
  p = earlier();
  // The same wrapping as for the bare binary form, but the message names ReferenceCalibrator,
  // which tells the two sources apart in a log.
  std::string const text = thrownText<CACException>(
      [&] { readFrom(referenceRecord({1, 0}, truncatedBlob()), [&](auto& in) { DeserializeReferenceCalibrator(in, p); }); });
  EXPECT_EQ(text.rfind("CACException The binary calibrator of ReferenceCalibrator cannot be decoded: ", 0), 0u) << text;
  EXPECT_FALSE(p);
}

TEST(ReferenceTransformationRecord, VersionZeroTwoHoldsTheTextForm) {
  ICalibrationTransformatorPtr const source = cal::deserializeFromQdxBlob(tofBlob(7.0));
  // The text comes from the library's own serializer, so the test follows its format instead of
  // fixing one by hand.
  std::string const textForm = cal::serializeToString(*source);
  ICalibrationTransformatorPtr p;
  bool result = false;
  std::string const log = capturedLog([&] {
    EXPECT_EQ(readFrom(referenceRecord({0, 2}, {}, textForm), [&](auto& in) { result = DeserializeReferenceCalibrator(in, p); }), 0u);
  });
  EXPECT_TRUE(result);
  ASSERT_TRUE(p);
  // Compared exactly: the text form has to carry enough digits to restore the same constants.
  EXPECT_EQ(p->DIndexToMass(12345.5), source->DIndexToMass(12345.5));
  EXPECT_EQ(linesOf(log, "TRACE", kLogger), "trying to deserialize: " + textForm + "\n");
}

TEST(ReferenceTransformationRecord, RefusedTextsAndVersionZeroOneEndInTheDebugMessage) {
  struct Case {
    ami::Version version;
    std::string text;
    std::string hint;
  };
  std::string const refused = "V9.0CCalibrator 1";
  Case const cases[] = {
      {{0, 1}, "", "Untested code path."},
      {{0, 2}, refused, [&] {
         // Asks the library for the message it gives on this text, so the expected log line
         // follows its wording. If the text were accepted, "accepted" would stand here and the log
         // comparison would fail.
         try {
           cal::deserializeFromString(refused);
         } catch (std::runtime_error const& e) {
           return std::string(e.what());
         }
         return std::string("accepted");
       }()},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.hint);
    ICalibrationTransformatorPtr p = earlier();
    bool result = true;
    std::string const log = capturedLog(
        [&] { readFrom(referenceRecord(c.version, {}, c.text), [&](auto& in) { result = DeserializeReferenceCalibrator(in, p); }); });
    EXPECT_FALSE(result);
    EXPECT_FALSE(p);
    EXPECT_EQ(linesOf(log, "DEBUG", kLogger),
              "version = " + std::to_string(c.version.major) + "." + std::to_string(c.version.minor) + "\n" +
                  "Failed to deserialize reference transformator. calibration-core exception: " + c.hint +
                  " - assuming this is because we were trying to deserialize an undefined (5) transformator which is not "
                  "needed anyway.\n");
  }
}

TEST(ReferenceTransformationRecord, OtherVersions) {
  // A valid calibrator placed behind the record. A reader that went on past the version would find
  // something to consume, and the leftover count would drop below rest.size().
  Bytes const rest = binaryForm(tofBlob());
  // Takes the bytes by value, so the record is extended in a copy and rest itself stays unchanged
  // for the next use.
  auto followedByRest = [&](Bytes bytes) {
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
  };
  // 0.0 empties the pointer and reads nothing more, without a message.
  ICalibrationTransformatorPtr p = earlier();
  bool result = true;
  std::string const log = capturedLog([&] {
    EXPECT_EQ(readFrom(followedByRest(referenceRecord({0, 0}, {})), [&](auto& in) { result = DeserializeReferenceCalibrator(in, p); }),
              rest.size());
  });
  EXPECT_FALSE(result);
  EXPECT_FALSE(p);
  EXPECT_EQ(linesOf(log, "DEBUG", kLogger), "version = 0.0\n");
  // Between 0.2 and 1.0: an error.
  EXPECT_EQ(thrownText<std::runtime_error>(
                [&] { readFrom(referenceRecord({0, 3}, {}), [&](auto& in) { DeserializeReferenceCalibrator(in, p); }); }),
            "Shouldn't happen.");
  // Above 1.0: false at once, the pointer untouched, the rest left in the stream.
  p = earlier();
  EXPECT_EQ(readFrom(followedByRest(referenceRecord({1, 1}, {})), [&](auto& in) { result = DeserializeReferenceCalibrator(in, p); }),
            rest.size());
  EXPECT_FALSE(result);
  EXPECT_TRUE(p);
  // A wrong tag.
  Bytes bytes = referenceRecord({1, 0}, tofBlob());
  // Flips one bit inside the tag and leaves the version and the blob intact, so the magic-number
  // check alone can refuse the record.
  bytes[1] ^= 0x40;
  EXPECT_EQ(binaryFailureCode([&] { readFrom(bytes, [&](auto& in) { DeserializeReferenceCalibrator(in, p); }); }),
            qarn::binaryio::errc::unexpected_magic_number);
}

}  // namespace
