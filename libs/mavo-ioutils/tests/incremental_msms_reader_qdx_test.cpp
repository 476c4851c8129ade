// The MS/MS spectrum source over the older-format reader of generated acquisitions: every
// spectrum's peaks, retention time and precursor against the generator's plan, and the progress.

#include <io/mavo/algorithms/incremental_msms_reader.hpp>

#include <mavo/datatypes/dummy_meta_data.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <parameters/parameter_set.hpp>
#include <qarn/test_support/temp_dir.hpp>
#include <qdxsynth/generator.hpp>
#include <qdxsynth/options.hpp>
#include <qdxsynth/synthesizer.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace alg = qarn::algorithm;
using qarn::io::mavo::LcmsMsmsPeaklist;
using qarn::io::mavo::QdxMsmsSpectrumSource;
using Reader = qarn::io::SequentialPeaklistReaderQDX<LcmsMsmsPeaklist>;

class ProgressCallback : public qarn::mavo::IAlgorithmCallback {
public:
  bool cancellationRequested() const override { return false; }
  void reportProgress(double fraction) const override { progress.push_back(fraction); }
  void reportEvent(qarn::mavo::ProcessingEvent const&) const override {}
  mutable std::vector<double> progress;
};

struct Produced {
  LcmsMsmsPeaklist peaks;
  double rt = 0;
  alg::PrecursorInfo precursor;
};

/// Generates the acquisition of `options` and produces every spectrum of it.
struct MsmsRun {
  qarn::test_support::TempDir dir{"ioutils-msms"};
  qdxsynth::Synthesizer synth;
  ProgressCallback callback;
  std::vector<Produced> produced;
  std::uint64_t count = 0;
  bool afterLast = true;

  explicit MsmsRun(qdxsynth::Options const& options) : synth(options) {
    std::filesystem::path const d = std::filesystem::path(dir.path().string()) / "run.d";
    qdxsynth::generate(options, d);
    qarn::io::Qdx2Sql::VariablesPrefs variables;
    variables.selection = 1;
    qarn::io::Qdx2Sql facade((d / "analysis.qdx").string(), {}, variables);
    auto reader = std::make_shared<Reader>(std::move(facade), 2, 1);

    qarn::mavo::ParameterSet parameters("MsmsSource");
    QdxMsmsSpectrumSource::getParameterDefinition(parameters);
    parameters.setParameterValue("reader", reader);
    QdxMsmsSpectrumSource source("qarn.io.sequential_peaklist_readers.msms_incremental_reader");
    source.setParameters(parameters);
    source.setAlgorithmCallbackInfo(&callback);
    qarn::mavo::DummyMetaData meta;
    for (;;) {
      Produced p;
      if (!source.produce(p.peaks, p.rt, p.precursor, meta)) break;
      produced.push_back(std::move(p));
    }
    count = source.count();
    Produced p;
    afterLast = source.produce(p.peaks, p.rt, p.precursor, meta);
  }

  /// The planned MS/MS line spectra in retention-time order, ties by id.
  std::vector<qdxsynth::SpectrumDescription> msmsSpectra() const { return synth.msmsLineSpectra(); }
};

qdxsynth::Options smallRun() {
  qdxsynth::Options o;
  o.spectra = 36;
  o.bins = 20000;
  o.threads = 1;
  return o;
}

void expectSpectraOfPlan(MsmsRun const& run) {
  auto const spectra = run.msmsSpectra();
  ASSERT_GT(spectra.size(), 3u);
  ASSERT_EQ(run.produced.size(), spectra.size());
  for (std::size_t i = 0; i < spectra.size(); ++i) {
    auto const& s = spectra[i];
    auto const& p = run.produced[i];
    SCOPED_TRACE("MS/MS spectrum " + std::to_string(s.id));
    EXPECT_NEAR(p.rt, s.rt, 1e-9);
    EXPECT_EQ(p.precursor.number, s.id);
    qdxsynth::LinePeaks const lines = run.synth.linePeaks(s.id);
    ASSERT_EQ(p.peaks.size(), lines.position.size());
    auto const& mz = p.peaks.getColumn<alg::tags::MZ>();
    auto const& intensity = p.peaks.getColumn<alg::tags::Intensity>();
    auto const& fwhm = p.peaks.getColumn<alg::tags::FWHM<alg::tags::MZ>>();
    for (std::size_t k = 0; k < lines.position.size(); ++k) {
      double const expectedMz = run.synth.storedIndexToMz(s.id, lines.position[k]);
      EXPECT_NEAR(mz[k], expectedMz, 1e-6 * expectedMz) << "peak " << k;
      EXPECT_FLOAT_EQ(intensity[k], static_cast<float>(lines.intensity[k])) << "peak " << k;
      double const expectedWidth = run.synth.storedIndexToMz(s.id, lines.position[k] + lines.width[k]) - expectedMz;
      EXPECT_NEAR(fwhm[k], expectedWidth, 1e-3 * expectedWidth) << "peak " << k;
    }
  }
}

TEST(IncrementalMSMSReaderQdx, RecordsEqualTheGeneratedSpectra) {
  for (auto const polarity : {qdxsynth::Polarity::Positive, qdxsynth::Polarity::Negative}) {
    qdxsynth::Options o = smallRun();
    o.polarity = polarity;
    MsmsRun run(o);
    expectSpectraOfPlan(run);
    for (auto const& p : run.produced) {
      EXPECT_EQ(p.precursor.charge < 0, polarity == qdxsynth::Polarity::Negative) << p.precursor.toString();
    }
  }
}

TEST(IncrementalMSMSReaderQdx, ProgressEndsAtExactlyOne) {
  MsmsRun run(smallRun());
  ASSERT_FALSE(run.produced.empty());
  ASSERT_EQ(run.callback.progress.size(), run.produced.size());
  EXPECT_TRUE(std::is_sorted(run.callback.progress.begin(), run.callback.progress.end()));
  EXPECT_EQ(run.callback.progress.back(), 1.0);
  EXPECT_EQ(run.count, run.produced.size());
  EXPECT_FALSE(run.afterLast);
}

TEST(IncrementalMSMSReaderQdx, AnAcquisitionWithoutMsmsGivesNothing) {
  qdxsynth::Options o = smallRun();
  o.msmsPerCycle = 0;
  MsmsRun run(o);
  EXPECT_TRUE(run.produced.empty());
  EXPECT_TRUE(run.callback.progress.empty());
  EXPECT_EQ(run.count, 0u);
}

}  // namespace
