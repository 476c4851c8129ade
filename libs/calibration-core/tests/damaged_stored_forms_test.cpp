// Damaged stored calibrations are refused with the form and the field named, instead of being read
// as another calibration: constants that are not finite numbers in the text form and in the blob,
// time-of-flight c1 and time base values that are not positive (or a c1 whose A1 overflows),
// Fourier-transform axes that do not read as finite m/z, and the two copies of the FTMS text block.

#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/serialization/legacy_blob.hpp>
#include <calibration-core/serialization/transformation_text.hpp>

#include <qdxsynth/calibration_blob.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::calibration {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

/// The text form of a TOF1 transformation with one token replaced.
std::string tof1TextWith(std::string const& token, std::string const& replacement) {
  auto const t = createTransformatorTof(2000.0, 0.25, 150.0, 4e5, 0.002);
  std::string text = serializeToString(*t);
  auto const at = text.find(token);
  if (at == std::string::npos) ADD_FAILURE() << token << " not in " << text;
  return text.replace(at, token.size(), replacement);
}

std::string refusal(std::function<void()> const& read) {
  try {
    read();
  } catch (std::runtime_error const& e) {
    return e.what();
  }
  return "(read)";
}

TEST(DamagedStoredForms, NonFiniteConstantsAreRefusedWithFormAndField) {
  struct Case {
    char const* name;
    std::function<void()> read;
    std::string message;  // expected in the error
  };
  auto blob = [](std::function<void(qdxsynth::TofBlobConstants&)> const& damage) {
    qdxsynth::TofBlobConstants k;
    k.timeDelay = 2000.0;
    k.timeBase = 0.25;
    k.c0 = 150.0;
    k.c1 = 4e5;
    k.c2 = 0.002;
    damage(k);
    std::vector<std::uint8_t> const bytes = qdxsynth::tofBlob(k);
    return [bytes] { deserializeFromQdxBlob(std::vector<unsigned char>(bytes.begin(), bytes.end())); };
  };
  std::vector<Case> const cases{
      {"blob, c1 NaN", blob([](auto& k) { k.c1 = kNaN; }), "calibration blob: the stored calibration's c1 is not a finite number"},
      {"blob, c2 infinite", blob([](auto& k) { k.c2 = kInf; }), "calibration blob: the stored calibration's c2 is not a finite number"},
      {"blob, c0 NaN", blob([](auto& k) { k.c0 = -kNaN; }), "calibration blob: the stored calibration's c0 is not a finite number"},
      {"blob, time base NaN", blob([](auto& k) { k.timeBase = kNaN; }), "calibration blob: the stored calibration's time base"},
      // Finite fields that no time-of-flight calibration can hold are named as stored, not by the
      // derived A1 = 1e12 / c1 or by what they do to the m/z axis.
      {"blob, c1 zero", blob([](auto& k) { k.c1 = 0.0; }),
       "calibration blob: the stored calibration's c1 is 0 (a time-of-flight c1 must be positive, with A1 = 1e12 / c1 a "
       "finite number)"},
      {"blob, c1 tiny", blob([](auto& k) { k.c1 = 1e-300; }), "calibration blob: the stored calibration's c1 is 1e-300 ("},
      {"blob, c1 negative", blob([](auto& k) { k.c1 = -312500.0; }),
       "calibration blob: the stored calibration's c1 is -312500 ("},
      {"blob, second generation c1 zero", blob([](auto& k) {
         k.generation = 2;
         k.c2 = 0.0;
         k.c1 = 0.0;
       }),
       "calibration blob: the stored calibration's c1 is 0 ("},
      {"blob, time base zero", blob([](auto& k) { k.timeBase = 0.0; }),
       "calibration blob: the stored calibration's time base is 0 (a time-of-flight time base must be positive)"},
      {"blob, time base negative", blob([](auto& k) { k.timeBase = -0.25; }),
       "calibration blob: the stored calibration's time base is -0.25 ("},
      {"blob, second generation c3 NaN", blob([](auto& k) {
         k.generation = 2;
         k.c2 = 0.0;
         k.c3 = kNaN;
       }),
       "calibration blob: the stored calibration's c3 is not a finite number"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const message = refusal(c.read);
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
  // The text readers take numbers only: an infinite or NaN token already ends the read.
  for (char const* token : {"inf", "nan", "1e999"})
    EXPECT_NE(refusal([&] { deserializeFromString(tof1TextWith("0.00200000000000000004", token)); }), "(read)") << token;
  // The undamaged forms still read, also with a c1 or a time delay far out of range: those are
  // finite, positive fields, refused where the spectrum's m/z axis is checked.
  EXPECT_EQ(refusal(blob([](auto&) {})), "(read)");
  EXPECT_EQ(refusal(blob([](auto& k) { k.c1 = 1e300; })), "(read)");
  EXPECT_EQ(refusal(blob([](auto& k) { k.timeDelay = 1e300; })), "(read)");
  EXPECT_EQ(refusal([] { deserializeFromString(tof1TextWith("0.00200000000000000004", "0.00200000000000000004")); }), "(read)");
}

TEST(DamagedStoredForms, AFourierTransformAxisThatReadsNoFiniteMzIsRefused) {
  qdxsynth::FtmsBlobConstants k;
  k.calibrationMode = 0;
  k.beta = -2.0;
  k.frequencyHigh = 1e8;
  k.size = 1000;
  k.frequencyLow = 5e4;
  k.frequencyWidth = 5e5;
  auto read = [](qdxsynth::FtmsBlobConstants const& constants) {
    std::vector<std::uint8_t> const bytes = qdxsynth::ftmsBlob(constants);
    return refusal([&] { deserializeFromQdxBlob(std::vector<unsigned char>(bytes.begin(), bytes.end())); });
  };
  EXPECT_EQ(read(k), "(read)");
  k.frequencyWidth = kNaN;
  EXPECT_NE(read(k).find("calibration blob: the stored calibration's frequency width is not a finite number"), std::string::npos)
      << read(k);
  k.frequencyWidth = 5e5;
  // Finite constants whose axis meets the pole of the model at index 0.
  k.beta = -5.5e5;
  EXPECT_NE(read(k).find("calibration blob: the stored calibration does not map its index range [0, 999] to finite m/z (index 0 "),
            std::string::npos)
      << read(k);
  k.beta = -2.0;
  k.frequencyHigh = kInf;
  EXPECT_NE(read(k).find("calibration blob: the stored calibration's frequency high is not a finite number"), std::string::npos)
      << read(k);
}

// The FTMS text form stores its block twice: a first copy that cannot be read gives way to the
// second, and two readable copies that differ are refused.
TEST(DamagedStoredForms, TheSecondCopyOfTheFtmsBlockDecides) {
  auto const original = createCalibrationTransformatorFTMS(0.0, -35.0, 1e5, 1.5e8, 9e5, 1001u, false, 4, 0);
  std::string const text = serializeToString(*original);
  std::string const prefix = "V3.0CICRCalibrationConstants ";
  std::size_t const first = text.find(prefix);
  std::size_t const second = text.find(prefix, first + 1);
  ASSERT_NE(second, std::string::npos) << text;
  std::string const firstCopy = text.substr(first, second - first);
  auto damaged = [&](std::string const& from, std::string const& to) {
    std::string copy = firstCopy;
    std::size_t const at = copy.find(from, prefix.size());
    EXPECT_NE(at, std::string::npos) << from << " in " << copy;
    copy.replace(at, from.size(), to);
    return text.substr(0, first) + copy + text.substr(second);
  };
  EXPECT_TRUE(deserializeFromString(text)->Equals(*original));
  // The first copy's beta turned into a word: the second copy is read.
  std::string const beta = "-35 ";
  ICalibrationTransformatorPtr const fromSecond = deserializeFromString(damaged(beta, "x "));
  EXPECT_TRUE(fromSecond->Equals(*original));
  // A readable first copy with another beta: the copies disagree.
  EXPECT_EQ(refusal([&] { deserializeFromString(damaged(beta, "-36 ")); }),
            "calibration text form: the two copies of the FTMS constants differ");
}

}  // namespace
}  // namespace qarn::calibration
