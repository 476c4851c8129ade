// The selector that later readers of an acquisition use once the facade has opened it.

#include "facade_fixture.hpp"

#include <calibration-reader/calibration_state_selector.hpp>
#include <calibration-writer/calibration_writer_sqlite.hpp>
#include <ioutils/translate_calibration_state_selector.hpp>

#include <calibration-core/factories/constants_factories.hpp>
#include <calibration-core/transformation/tof/calibration_transformator_tof_linear.hpp>

#include <gtest/gtest.h>

namespace {

using cache_test::Acquisition;
using qarn::io::Qdx2Sql;
using qarn::io::calibration::CalibrationStateMode;
using qarn::io::calibration::CalibrationStateSelector;
using qarn::io::mavo::translateCalibrationStateSelector;

// Writes one calibration state holding the same linear transformator as reference and for the ids
// 1 to `spectra`, and returns the state's id. The test needs the key and not the masses, so one
// set of constants serves all spectra.
std::string writeState(const std::string& directory, std::uint32_t spectra) {
  using namespace qarn::calibration;
  const Transformation::CalibrationTransformatorTOFLinear tof(createCalibrationConstantsFunctionalTOF1(100.0, 31000.0, 0.0),
                                                              createCalibrationConstantsPhysicalTOF(2000.0, 0.25));
  qarn::io::calibration::CalibrationWriterSqlite writer(directory, "test");
  writer.setEssentialCalibrationInformation(false, {});
  writer.addReferenceTransformator(false, tof);
  for (std::uint32_t id = 1; id <= spectra; ++id) writer.addFrameTransformator(id, tof, false);
  // Commits before the id is handed out, so that a facade opened afterwards can find the state.
  writer.commitTransaction();
  return writer.getCalibrationStateId();
}

TEST(FacadeSelectorTranslation, FirstAndLastBecomeTheKeyOfTheStateTheFacadeOpened) {
  Acquisition a(Acquisition::small());
  const std::uint32_t spectra = qdxsynth::Synthesizer(a.options()).spectrumCount();
  qarn::logging::Logger logger = qarn::logging::Logger::getLogger("qarn.io.mavo.InputInfoSource");
  // Without a state the request stays as it was.
  {
    const std::optional<CalibrationStateSelector> last = CalibrationStateSelector::useLast();
    // This facade opens while no state has been written, so it has no key to offer and the
    // selector keeps its mode. The scope closes it before the state is written.
    Qdx2Sql facade(a.directory(), Qdx2Sql::CalibrationPrefs{last, false}, facade_test::minimalPrefs());
    const auto translated = translateCalibrationStateSelector(last, facade, logger);
    ASSERT_TRUE(translated);
    EXPECT_EQ(translated->getRequestedCalibrationStateInformation().mode, CalibrationStateMode::last);
  }
  const std::string key = writeState(a.directory(), spectra);
  // With a single state written, first and last must both resolve to the same key. Each selector
  // needs its own facade, because the state is chosen from the preferences at opening.
  for (const auto& selector : {CalibrationStateSelector::useFirst(), CalibrationStateSelector::useLast()}) {
    Qdx2Sql facade(a.directory(), Qdx2Sql::CalibrationPrefs{selector, false}, facade_test::minimalPrefs());
    const auto translated = translateCalibrationStateSelector(std::optional(selector), facade, logger);
    ASSERT_TRUE(translated);
    const auto requested = translated->getRequestedCalibrationStateInformation();
    // A key stays tied to this state, whereas first or last could name a different one once more
    // states are written.
    EXPECT_EQ(requested.mode, CalibrationStateMode::uuid);
    EXPECT_EQ(requested.uuid, key);
  }
  // No request stays no request.
  Qdx2Sql plain(a.directory(), {}, facade_test::minimalPrefs());
  EXPECT_FALSE(translateCalibrationStateSelector(std::nullopt, plain, logger));
}

}  // namespace
