// The interfaces through which the searches obtain patterns and predictions, and the failure
// routines of the deisotoping code.

#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/mz_predictor.hpp>
#include <cluster-deisotoping/pattern_source.hpp>

#include <mavo/nodes/processing_event.hpp>

#include <boost/exception/get_error_info.hpp>
#include <boost/throw_exception.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <type_traits>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

// Code that owns a predictor or a pattern source through a pointer to the interface deletes it
// through that pointer, which is undefined behaviour without a virtual destructor. Dropping
// `virtual` from either interface stops the build here.
static_assert(std::has_virtual_destructor_v<MzPredictor>);
static_assert(std::has_virtual_destructor_v<PatternSource>);

// Counts destructor runs in an int that belongs to the test, because the object itself is gone
// when the count is read. The int must outlive the predictor, which keeps only a reference.
class CountingPredictor : public MzPredictor {
public:
  explicit CountingPredictor(int& destroyed) : destroyed_(destroyed) {}
  ~CountingPredictor() override { ++destroyed_; }
  ClosedInterval<double> predict(double mz, std::int32_t k) const override { return {mz + k - 0.1, mz + k + 0.1}; }
  double seedMz() const override { return 500.0; }
  std::int32_t numIsotopes() const override { return 3; }

private:
  int& destroyed_;
};

TEST(MzPredictorInterface, APredictorOwnedThroughTheInterfaceIsDestroyedAsItsOwnType) {
  int destroyed = 0;
  {
    std::unique_ptr<MzPredictor> owned = std::make_unique<CountingPredictor>(destroyed);
    // Isotope 1 of m/z 500 is predicted at 500 + 1 ± 0.1, hence 500.9 to 501.1.
    EXPECT_EQ(owned->predict(500.0, 1), (ClosedInterval<double>{500.9, 501.1}));
    EXPECT_EQ(owned->numIsotopes(), 3);
  }
  // The scope above has ended, so the unique_ptr has deleted the object through `MzPredictor*`; a
  // count of 1 shows that the derived destructor ran, and ran once.
  EXPECT_EQ(destroyed, 1);
}

TEST(FailureRoutines, LogicErrorsAndProcessingEventsCarryTheirTextsAndTheThrowLocation) {
  try {
    throwLogic("in test: broken");
    // Reached only if the call returns; an exception of another type leaves the test body and
    // fails it too.
    FAIL();
  } catch (std::logic_error const& e) {
    EXPECT_STREQ(e.what(), "in test: broken");
    // The lookup works on a `std::logic_error` because Boost casts it dynamically to
    // `boost::exception`; a plain `throw std::logic_error` would yield null here.
    EXPECT_NE(boost::get_error_info<boost::throw_function>(e), nullptr);
  }
  try {
    throwProcessing("gapInInputData", "row 3");
    FAIL();
  } catch (qarn::mavo::ProcessingEvent const& e) {
    EXPECT_EQ(e.getName(), "gapInInputData");
    EXPECT_EQ(e.getInfo(), "row 3");
    EXPECT_NE(boost::get_error_info<boost::throw_line>(e), nullptr);
  }
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
