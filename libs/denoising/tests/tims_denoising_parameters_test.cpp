/*
 * Pins the preset values and the conversion of signed 64-bit custom settings into the unsigned
 * parameters, including which settings are refused and how the error names them.
 */
#include <denoising/tims_online_denoising_parameters.hpp>

#include <mavo/nodes/processing_event.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using qarn::algorithm::customTimsDenoisingParameters;
using qarn::algorithm::TimsOnlineDenoisingParameters;
namespace presets = qarn::algorithm::timsDenoisingPresets;

TEST(TimsDenoisingParameters, CustomValuesBecomeTheUnsignedParameters) {
  EXPECT_EQ(customTimsDenoisingParameters(4, 30, 0, 20), presets::external);
  EXPECT_EQ(customTimsDenoisingParameters(0, 0, 0, 0), (TimsOnlineDenoisingParameters{0, 0, 0, 0}));
  // The largest 32-bit unsigned value is still accepted; one more, 4294967296, is among the
  // rejected cases below.
  EXPECT_EQ(customTimsDenoisingParameters(4294967295LL, 1, 2, 3).xTolerance, 4294967295u);
}

TEST(TimsDenoisingParameters, NegativeCustomValuesAreRejectedNamingTheKey) {
  struct Case {
    std::int64_t x, scan, frame, freq;
    char const* key;
  };
  // Each row has a single bad value, so the key expected in the message is unambiguous. The last
  // row is too large rather than negative: cut to 32 bits it would silently become 0.
  Case const cases[] = {{-1, 20, 2, 20, "customDenoisingXTolerance"},
                        {3, -1, 2, 20, "customDenoisingScanNrTolerance"},
                        {3, 20, -2147483648LL, 20, "customDenoisingFrameNrTolerance"},
                        {3, 20, 2, -5, "customDenoisingMinimalFrequency"},
                        {3, 20, 2, 4294967296LL, "customDenoisingMinimalFrequency"}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.key);
    try {
      customTimsDenoisingParameters(c.x, c.scan, c.frame, c.freq);
      // Reached only if the call did not throw. An exception of another type is not caught here
      // and fails the test as well.
      ADD_FAILURE() << "accepted";
    } catch (qarn::mavo::ProcessingEvent const& e) {
      EXPECT_EQ(e.getName(), "InvalidParameters");
      EXPECT_NE(e.getInfo().find(c.key), std::string::npos) << e.getInfo();
    }
  }
}

TEST(TimsDenoisingParameters, Presets) {
  EXPECT_EQ(presets::original, (TimsOnlineDenoisingParameters{3, 20, 2, 20}));
  EXPECT_EQ(presets::niceClustering, (TimsOnlineDenoisingParameters{2, 20, 1, 20}));
  EXPECT_EQ(presets::sensitive, (TimsOnlineDenoisingParameters{4, 20, 10, 20}));
  EXPECT_EQ(TimsOnlineDenoisingParameters{}, presets::original);
}

}  // namespace
