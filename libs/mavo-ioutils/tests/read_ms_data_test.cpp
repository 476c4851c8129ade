// The LC-MS map reader node body over generated older-format acquisitions: the cache checks and
// their events, the map's columns, the reference transformation, denoising and cancellation.

#include <io/mavo/algorithms/lcmsmap_reader.hpp>
#include <io/mavo/algorithms/read_ms_data.hpp>

#include <ioutils/ms_input_info.hpp>

#include <qdx2sql/qdx2sql.hpp>

#include <qdxsynth/generator.hpp>
#include <qdxsynth/options.hpp>
#include <qdxsynth/synthesizer.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <calibration-reader/calibration_state_selector.hpp>

#include <mavo/datatypes/dummy_meta_data.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <parameters/parameter_set.hpp>

#include <qarn/test_support/temp_dir.hpp>

#include "qdx_fixtures.hpp"
#include "reader_callback.hpp"

#include <sqlite/cppsqlite3.hpp>

#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using qarn::algorithm::LCMSMap;
using qarn::algorithm::Peaklist;
using qarn::calibration::ICalibrationTransformatorConstPtr;
using qarn::io::mavo::MsInputInfo;
using qarn::io::mavo::ReadMsData;
using ioutils_test::ReaderCallback;
using ioutils_test::smallQdxOptions;
using qarn::mavo::ProcessingEvent;
namespace tags = qarn::algorithm::tags;

/// An acquisition "run.d" written into a fresh temporary folder.
struct Acquisition : ioutils_test::QdxAcquisition {
  explicit Acquisition(qdxsynth::Options const& o = smallQdxOptions()) : QdxAcquisition(o, "read-ms-data") {}
  // Only the file name is filled in, so no calibration state is selected unless a test adds one.
  MsInputInfo info() const {
    MsInputInfo i;
    i.fileName = mainFile();
    return i;
  }
  /// The cache file the facade keeps beside the data (built by the first facade).
  std::string cacheFile() const {
    // Building the facade is what creates the cache, so this call has a side effect beyond
    // returning the path. The facade is gone on return, and the tests then edit the file on their
    // own connection.
    qarn::io::Qdx2Sql::VariablesPrefs variables;
    variables.selection = 1;
    qarn::io::Qdx2Sql const facade(mainFile(), qarn::io::Qdx2Sql::CalibrationPrefs(), variables);
    return facade.getSQLiteDBFileName().string();
  }
  /// The MS1 spectra with line blocks, in retention-time order (the map's rows).
  std::vector<qdxsynth::SpectrumDescription> ms1LineSpectra() const {
    // The expected spectra are synthesised again from the same options instead of being read from
    // the files, which keeps them independent of the reader under test. Spectrum ids start at 1.
    qdxsynth::Synthesizer const s(options);
    std::vector<qdxsynth::SpectrumDescription> out;
    for (std::uint32_t id = 1; id <= s.spectrumCount(); ++id) {
      auto const d = s.spectrum(id);
      if (d.msLevel == 0 && d.scanMode == 0 && d.line) out.push_back(d);
    }
    // The stable sort leaves spectra with equal retention times in id order.
    std::stable_sort(out.begin(), out.end(), [](auto const& a, auto const& b) { return a.rt < b.rt; });
    return out;
  }
};

/// A body with its parameters set and a recording callback.
struct Body {
  // The body holds a pointer to the callback beside it, so an instance must not be copied or moved
  // after construction.
  ReadMsData body;
  ReaderCallback callback;

  explicit Body(bool denoise = false, bool trafosWithTemperature = true) {
    // With a single OpenMP thread, the order of events and the number of the query that cancels do
    // not depend on scheduling.
    omp_set_num_threads(1);
    qarn::mavo::ParameterSet p("ReadMsData");
    // The definition has to come first, since it creates the parameters that the next calls set.
    // Denoising is on by default in the node but off in this helper, unless a test asks for it.
    ReadMsData::getParameterDefinition(p);
    p.setParameterValue("enableDenoising", denoise);
    p.setParameterValue("trafosWithTemperatureInfo", trafosWithTemperature);
    body.setParameters(p);
    body.callback = &callback;
  }
  /// The map of one call; the reference transformation into `reference` when given.
  LCMSMap read(MsInputInfo const& info, ICalibrationTransformatorConstPtr* reference = nullptr) {
    LCMSMap map;
    ICalibrationTransformatorConstPtr ref;
    body.process(info, map, ref);
    // The caller's pointer is overwritten even with an empty result, so a test can tell that no
    // reference was given.
    if (reference != nullptr) *reference = ref;
    return map;
  }
  std::vector<std::string> eventNames() const {
    std::vector<std::string> out;
    for (auto const& e : callback.events) out.push_back(e.first);
    return out;
  }
};

/// The event a call throws (name, text); empty name when it throws none.
std::pair<std::string, std::string> thrownEvent(Body& body, MsInputInfo const& info) {
  // Only events that end the call arrive here. Warnings go to the callback and the read continues,
  // and any other exception passes through and fails the test.
  try {
    body.read(info);
  } catch (ProcessingEvent const& e) {
    return {e.getName(), e.getInfo()};
  }
  return {};
}

TEST(ReadMsData, DeclaresItsParametersAndEvents) {
  qarn::mavo::ParameterSet p("ReadMsData");
  ReadMsData::getParameterDefinition(p);
  EXPECT_TRUE(p.getParameterValue<bool>("enableDenoising"));
  EXPECT_TRUE(p.getParameterValue<bool>("trafosWithTemperatureInfo"));
  std::set<std::string> events;
  ReadMsData::getEventList(events);
  // The sets are compared as a whole, so an event added to or dropped from the node has to be
  // changed here too.
  EXPECT_EQ(events, (std::set<std::string>{"FileDoesntExist", "FileCannotOpen", "FileCannotWriteCache", "DataCorrupt",
                                           "ReferenceTransformatorMissing", "EmptyLcmsMap", "LineSpectraMissing",
                                           "UnsuitableData", "MassAcquisitionRangeVaries", "ReaderException"}));
}

TEST(ReadMsData, EachBrokenCheckEndsTheCallWithItsEvent) {
  struct Case {
    char const* name;
    std::function<void(qdxsynth::Options&)> edit;
    char const* event;
    // The full event text is this message followed directly by the quoted path, so the trailing
    // space belongs to the expected string.
    std::string message;  // before "('<path>')"
  };
  Case const cases[] = {
      {"one MS1 line spectrum", [](qdxsynth::Options& o) { o.singleMs1LineSpectrum = true; }, "LineSpectraMissing",
       "QDX must contain at least two MS^1 line spectra with ScanMode=0. "},
      {"mixed polarity", [](qdxsynth::Options& o) { o.polarity = qdxsynth::Polarity::Mixed; }, "UnsuitableData",
       "Non-constant polarity. "},
      {"second acquisition mode", [](qdxsynth::Options& o) { o.secondAcquisitionMode = true; }, "UnsuitableData",
       "Non-constant AcquisitionMode. "},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case edits a fresh copy of the options and writes its own acquisition, so no defect
    // carries over to the next.
    qdxsynth::Options o = smallQdxOptions();
    c.edit(o);
    Acquisition const a(o);
    Body body;
    auto const [name, text] = thrownEvent(body, a.info());
    EXPECT_EQ(name, c.event);
    EXPECT_EQ(text, c.message + "('" + a.mainFile() + "')");
  }
}

TEST(ReadMsData, FileAndDataErrorsBecomeEventsNamingTheFile) {
  {
    Acquisition const a;
    MsInputInfo info;
    // The acquisition exists, but the path names a folder inside its temporary directory that was
    // never written. The event text is then the bare path.
    info.fileName = a.dir.file("missing.d/analysis.qdx");
    Body body;
    auto const [name, text] = thrownEvent(body, info);
    EXPECT_EQ(name, "FileDoesntExist");
    EXPECT_EQ(text, info.fileName);
  }
  {
    // A line block whose m/z values descend: the reader's format error.
    qdxsynth::Options o = smallQdxOptions();
    o.damage.disorderedLines = true;
    Acquisition const a(o);
    Body body;
    auto const [name, text] = thrownEvent(body, a.info());
    EXPECT_EQ(name, "DataCorrupt");
    EXPECT_EQ(text, a.mainFile());
  }
  for (bool const everySpectrum : {false, true}) {
    // A spectrum's stored calibration whose c1 puts its m/z far beyond any acquired range: damaged
    // data (not a cache that cannot be written), named by the file that stores it and the spectrum.
    SCOPED_TRACE(everySpectrum ? "every spectrum" : "one spectrum");
    qdxsynth::Options o = smallQdxOptions();
    o.damage.calibrationField =
        qdxsynth::CalibrationFieldDamage{qdxsynth::CalibrationFieldDamage::Field::C1, 1e300, everySpectrum};
    Acquisition const a(o);
    Body body;
    auto const [name, text] = thrownEvent(body, a.info());
    EXPECT_EQ(name, "DataCorrupt");
    // With all spectra damaged, the first one is the one reported. With a single one, the
    // generator notes which spectrum it picked, and the test takes the number from there.
    std::string const spectrum = everySpectrum ? "1" : a.result.truth.infoValue("damage-spectrum-used");
    // The error names the companion file that stores the calibration, unlike the events above,
    // which name the main file.
    EXPECT_EQ(text, a.directory() + "/analysis.qdx_xtr, spectrum " + spectrum);
  }
}

TEST(ReadMsData, AcquisitionRangesSpreadingMoreThanOneThWarnAndTheMapIsStillRead) {
  qdxsynth::Options o = smallQdxOptions();
  o.spreadMzRange = true;
  Acquisition const a(o);
  Body body;
  LCMSMap const map = body.read(a.info());
  EXPECT_EQ(map.size(), a.ms1LineSpectra().size());
  // The warning is delivered through the callback, so the call returns the complete map instead of
  // throwing.
  ASSERT_EQ(body.callback.events.size(), 1u);
  EXPECT_EQ(body.callback.events[0].first, "MassAcquisitionRangeVaries");
  EXPECT_EQ(body.callback.events[0].second,
            "Mass acquisition range varies too much between spectra (max(MzAcqRangeLower)-min(MzAcqRangeLower) = "
            "2.000000, max(MzAcqRangeUpper)-min(MzAcqRangeUpper) = 0.000000) for '" +
                a.mainFile() + "')");
}

TEST(ReadMsData, ASpreadOfExactlyOneThIsAccepted) {
  // The acquisition's cache, edited: one spectrum's lower bound exactly 1 Th (then a
  // little more) above the others.
  Acquisition const a;
  // Asking for the path also builds the cache, which has to exist before it can be edited. The
  // later read picks up the edited file.
  std::string const cache = a.cacheFile();
  ASSERT_TRUE(std::filesystem::exists(cache));
  // The limit is inclusive: 1.0 stays silent and 1.000001 warns.
  for (double spread : {1.0, 1.0 + 1e-6}) {
    {
      // The inner scope closes the connection before the body opens the same file.
      CppSQLite3DB db;
      db.open(cache.c_str());
      // The new bound is computed from the minimum over all spectra, which the others still hold
      // in the second round. The edit thus replaces the first one and does not add to it: the
      // spread becomes 1.000001, not 2.000001.
      CppSQLite3Statement s = db.compileStatement(
          "UPDATE Spectra SET MzAcqRangeLower = (SELECT MIN(MzAcqRangeLower) FROM Spectra) + ? WHERE Id = "
          "(SELECT MIN(Id) FROM Spectra)");
      s.bind(1, spread);
      s.execDML();
    }
    Body body;
    LCMSMap const map = body.read(a.info());
    EXPECT_FALSE(map.empty());
    if (spread == 1.0) {
      EXPECT_TRUE(body.callback.events.empty()) << "a spread of exactly 1.0 is silent";
    } else {
      EXPECT_EQ(body.eventNames(), std::vector<std::string>{"MassAcquisitionRangeVaries"});
    }
  }
}

TEST(ReadMsData, TheMapHoldsEveryMs1LineSpectrumWithItsPeaksAndTransformation) {
  Acquisition const a;
  qdxsynth::Synthesizer const synth(a.options);
  auto const spectra = a.ms1LineSpectra();
  // A handful of rows would make the comparison below say little, so a minimum is required.
  ASSERT_GE(spectra.size(), 10u);
  Body body;
  ICalibrationTransformatorConstPtr reference;
  LCMSMap const map = body.read(a.info(), &reference);
  ASSERT_EQ(map.size(), spectra.size());
  EXPECT_TRUE(body.callback.events.empty());
  ASSERT_TRUE(reference) << "without a calibration state the reference transformation is given";
  for (std::size_t r = 0; r < map.size(); ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    auto const& d = spectra[r];
    // The column stores float, so the expected time is narrowed in the same way to allow an exact
    // comparison.
    EXPECT_EQ(map.getColumn<tags::RT>()[r], static_cast<float>(d.rt));
    // The index counts the rows of the map, while the spectrum id may have gaps where other kinds
    // of spectra lie between them.
    EXPECT_EQ(map.getColumn<tags::IndexRT>()[r], r);
    EXPECT_EQ(map.getColumn<tags::SpectrumId>()[r], d.id);
    Peaklist const& peaks = map.getColumn<tags::Peaklist>()[r];
    auto const lines = synth.linePeaks(d.id);
    // The inner loop indexes both lists together, so unequal sizes must end the test here.
    ASSERT_EQ(peaks.size(), lines.position.size());
    auto const& trafo = map.getColumn<tags::Trafo>()[r];
    ASSERT_TRUE(trafo);
    auto const& mz = peaks.getColumn<tags::MZ>();
    auto const& index = peaks.getColumn<tags::Index>();
    EXPECT_TRUE(std::is_sorted(mz.begin(), mz.end()));
    for (std::size_t k = 0; k < peaks.size(); ++k) {
      EXPECT_DOUBLE_EQ(index[k], lines.position[k]);
      // The tolerance is relative, 1 ppm: 0.001 at m/z 1000.
      EXPECT_NEAR(mz[k], synth.storedIndexToMz(d.id, lines.position[k]), 1e-6 * mz[k]);
      // The row's own transformation must lead from the stored index back to the stored m/z, which
      // ties the two columns to the transformation beside them.
      EXPECT_NEAR(trafo->DIndexToMass(index[k]), mz[k], 1e-6 * mz[k]);
    }
  }
  ASSERT_FALSE(body.callback.progress.empty());
  EXPECT_DOUBLE_EQ(body.callback.progress.back(), 1.0);
}

TEST(ReadMsData, WithACalibrationStateSelectedNoReferenceTransformationIsGiven) {
  Acquisition const a;
  MsInputInfo info = a.info();
  info.calibrationStateSelector = qarn::io::calibration::CalibrationStateSelector::useLast();
  Body body;
  ICalibrationTransformatorConstPtr reference;
  LCMSMap const map = body.read(info, &reference);
  EXPECT_FALSE(map.empty());
  EXPECT_FALSE(reference);
  // The absent reference is the intended result here, so it must not be announced as missing.
  EXPECT_TRUE(body.callback.events.empty());
}

TEST(ReadMsData, WithoutAReferenceTransformationTheFirstSpectrumsOwnIsGiven) {
  // The acquisition's cache with its reference transformations removed.
  Acquisition const a;
  {
    CppSQLite3DB db;
    // The argument builds the cache before it is opened. The delete then empties the table but
    // leaves it in place.
    db.open(a.cacheFile());
    db.execDML("DELETE FROM ReferenceTransformators");
  }
  Body body;
  ICalibrationTransformatorConstPtr reference;
  LCMSMap const map = body.read(a.info(), &reference);
  ASSERT_FALSE(map.empty());
  // A single read reports the missing reference twice, and neither report ends the call.
  EXPECT_EQ(body.eventNames(), (std::vector<std::string>{"ReferenceTransformatorMissing", "ReferenceTransformatorMissing"}));
  EXPECT_EQ(body.callback.events[0].second, a.mainFile());
  ASSERT_TRUE(reference);
  auto const& first_ = map.getColumn<tags::Trafo>().front();
  // The fallback is recognised by its values at three indexes, not by being the same object.
  for (double index : {1000.0, 5000.0, 15000.0}) EXPECT_DOUBLE_EQ(reference->DIndexToMass(index), first_->DIndexToMass(index));
}

TEST(LcmsMapReaderBody, ProducesOnceAndNeedsAReader) {
  using qarn::io::mavo::LCMSMapReader;
  Acquisition const a;
  qarn::mavo::DummyMetaData meta;
  qarn::io::mavo::NoiseRecords noise;
  LCMSMap map;
  {
    qarn::mavo::ParameterSet p("LCMSMapReader");
    LCMSMapReader::getParameterDefinition(p);
    // The null reader is accepted as a parameter value and rejected only when the body has to
    // produce.
    p.setParameterValue("reader", qarn::io::mavo::LcmsMapPeaklistReaderPtr());
    LCMSMapReader body;
    body.setParameters(p);
    try {
      body.produce(map, noise, meta);
      FAIL() << "a body without a reader must fail";
    } catch (std::runtime_error const& e) {
      EXPECT_STREQ(e.what(), "No reader instance supplied.");
    }
  }
  qarn::io::Qdx2Sql::VariablesPrefs variables;
  variables.selection = 1;
  auto reader = std::make_shared<qarn::io::mavo::LcmsMapPeaklistReader>(
      qarn::io::Qdx2Sql(a.mainFile(), qarn::io::Qdx2Sql::CalibrationPrefs(), variables), std::uint8_t{0}, std::uint8_t{0});
  qarn::mavo::ParameterSet p("LCMSMapReader");
  LCMSMapReader::getParameterDefinition(p);
  p.setParameterValue("reader", reader);
  p.setParameterValue("enableDenoising", true);
  LCMSMapReader body;
  body.setParameters(p);
  // The first call returns true and fills the map. The second must return false and leave its map
  // untouched, which is how a source signals that it has no more items.
  ASSERT_TRUE(body.produce(map, noise, meta));
  EXPECT_EQ(map.size(), a.ms1LineSpectra().size());
  EXPECT_EQ(noise.size(), map.size()) << "one noise record per spectrum read";
  LCMSMap second;
  EXPECT_FALSE(body.produce(second, noise, meta)) << "a body produces its map once";
  EXPECT_TRUE(second.empty());
}

/// Shares of the noise lines removed and of the feature lines kept by denoising: a line is a
/// feature line when it lies within 0.02 m/z of an isotope of a feature eluting at its spectrum
/// (within 3 sigma of the apex), else noise.
struct DenoisingShares {
  double noiseRemoved = 0.0;
  double featureKept = 0.0;
};

DenoisingShares sharesOf(Acquisition const& a, LCMSMap const& plain, LCMSMap const& denoised) {
  auto const& features = a.result.truth.features;
  auto isFeature = [&](double mz, double rt) {
    for (auto const& f : features) {
      // The elution window is symmetric around the apex: with an apex at 100 s and a sigma of 2 s,
      // spectra from 94 to 106 s count.
      if (std::abs(rt - f.rtApex) > 3.0 * f.rtSigma) continue;
      for (double iso : f.isotopes.mz)
        if (std::abs(mz - iso) <= 0.02) return true;
    }
    return false;
  };
  std::size_t noise = 0, noiseKept = 0, feature = 0, featureKept = 0;
  // Rows are paired by position, so both maps must hold the same spectra in the same order. The
  // caller asserts equal sizes first.
  for (std::size_t r = 0; r < plain.size(); ++r) {
    double const rt = plain.getColumn<tags::RT>()[r];
    auto const& all = plain.getColumn<tags::Peaklist>()[r].getColumn<tags::MZ>();
    auto const& kept = denoised.getColumn<tags::Peaklist>()[r].getColumn<tags::MZ>();
    for (double mz : all) {
      // The search compares doubles exactly and needs ascending m/z. It works because denoising
      // drops lines but leaves the m/z of the remaining ones unchanged.
      bool const wasKept = std::binary_search(kept.begin(), kept.end(), mz);
      if (isFeature(mz, rt)) {
        ++feature;
        featureKept += wasKept ? 1 : 0;
      } else {
        ++noise;
        noiseKept += wasKept ? 1 : 0;
      }
    }
  }
  DenoisingShares s;
  // With no noise lines at all the share is 0, so the test's lower bound fails instead of passing
  // on an empty class. For example, 30 of 200 noise lines kept gives 0.85.
  s.noiseRemoved = noise == 0 ? 0.0 : 1.0 - static_cast<double>(noiseKept) / static_cast<double>(noise);
  s.featureKept = feature == 0 ? 0.0 : static_cast<double>(featureKept) / static_cast<double>(feature);
  return s;
}

TEST(ReadMsData, DenoisingKeepsTheRowsAndRemovesMostPlantedNoise) {
  qdxsynth::Options o = smallQdxOptions();
  o.spectra = 120;
  o.noisePeaks = 200.0;
  Acquisition const a(o);
  Body plainBody(false);
  Body denoisingBody(true);
  LCMSMap const plain = plainBody.read(a.info());
  LCMSMap const denoised = denoisingBody.read(a.info());
  // Denoising may thin out a row but must not drop it, and the loops below index both maps with
  // the same row number.
  ASSERT_EQ(denoised.size(), plain.size());
  for (std::size_t r = 0; r < plain.size(); ++r) {
    EXPECT_EQ(denoised.getColumn<tags::RT>()[r], plain.getColumn<tags::RT>()[r]) << "row " << r;
    EXPECT_EQ(denoised.getColumn<tags::SpectrumId>()[r], plain.getColumn<tags::SpectrumId>()[r]);
    EXPECT_LE(denoised.getColumn<tags::Peaklist>()[r].size(), plain.getColumn<tags::Peaklist>()[r].size());
  }
  DenoisingShares const s = sharesOf(a, plain, denoised);
  // The shares go into the test report as well, where a slow drift towards the thresholds can be
  // seen.
  RecordProperty("noiseRemoved", std::to_string(s.noiseRemoved));
  RecordProperty("featureKept", std::to_string(s.featureKept));
  std::cout << "noise lines removed " << s.noiseRemoved << ", feature lines kept " << s.featureKept << "\n";
  // Both bounds are needed: removing all lines would satisfy the first alone, and removing none
  // the second.
  EXPECT_GT(s.noiseRemoved, 0.8);
  EXPECT_GT(s.featureKept, 0.8);
}

TEST(ReadMsData, ACancelledDenoisedReadPassesOnlyCompleteRowsAndReportsAnEmptyMap) {
  Acquisition const a;
  Body full(true);
  LCMSMap const complete = full.read(a.info());
  // The complete read must be longer than the eight spectra after which the other one is
  // cancelled, or nothing would be cut off.
  ASSERT_GT(complete.size(), 10u);

  Body cancelled(true);
  cancelled.callback.cancelAtQuery = 8;
  LCMSMap const partial = cancelled.read(a.info());
  // The event reaches the callback and is not thrown, so the rows finished before the cancellation
  // are still returned.
  EXPECT_EQ(cancelled.eventNames(), std::vector<std::string>{"EmptyLcmsMap"});
  EXPECT_EQ(cancelled.callback.events[0].second, a.mainFile());
  // Eight spectra submitted: the denoiser had emitted four of them.
  ASSERT_EQ(partial.size(), 4u);
  // The rows must match the uncut read in time and peaks, so a spectrum still waiting for its
  // neighbours may not appear half processed.
  for (std::size_t r = 0; r < partial.size(); ++r) {
    EXPECT_EQ(partial.getColumn<tags::RT>()[r], complete.getColumn<tags::RT>()[r]) << "row " << r;
    EXPECT_TRUE(partial.getColumn<tags::Peaklist>()[r] == complete.getColumn<tags::Peaklist>()[r]) << "row " << r;
  }
}

}  // namespace
