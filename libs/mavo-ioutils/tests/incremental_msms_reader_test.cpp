// The MS/MS spectrum source over a scripted reader: order, progress, cancellation, the
// configuration errors and failing reads.

#include <io/mavo/algorithms/incremental_msms_reader_impl.hpp>

#include <datastructures/attribute.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/tags.hpp>
#include <mavo/datatypes/dummy_meta_data.hpp>
#include <mavo/nodes/internal/body_traits.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <parameters/parameter_set.hpp>
#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace alg = qarn::algorithm;
using Peaks = alg::TableC<alg::AttributeList<alg::Attribute<alg::tags::MZ, double>, alg::Attribute<alg::tags::Intensity, float>,
                                             alg::Attribute<alg::tags::FWHM<alg::tags::MZ>, double>>>;

/// A reader that serves scripted spectra; `counted` is what it claims as its number of spectra.
class ScriptedReader {
public:
  struct Spectrum {
    double rt;
    std::vector<double> mz;
    unsigned long precursor;
  };

  ScriptedReader(std::vector<Spectrum> spectra, std::uint64_t counted) : spectra_(std::move(spectra)), counted_(counted) {}

  std::uint64_t getNumberOfSpectra() const { return counted_; }
  bool eof() const { return position_ >= spectra_.size(); }
  double getRt() const { return current().rt; }
  Peaks makeOutputPeaklist() const {
    if (position_ == failAt) throw std::runtime_error("block unreadable");
    auto const& mz = current().mz;
    return Peaks(mz, std::vector<float>(mz.size(), 10.0f), std::vector<double>(mz.size(), 0.01));
  }
  alg::PrecursorInfo getPrecursorInfo() const {
    alg::PrecursorInfo p;
    p.number = current().precursor;
    p.rt = current().rt;
    return p;
  }
  void nextSpectrum() {
    if (eof()) throw std::runtime_error("EOF. There is no 'current spectrum'.");
    ++position_;
  }
  std::size_t position() const { return position_; }

  std::size_t failAt = static_cast<std::size_t>(-1);

private:
  Spectrum const& current() const {
    if (eof()) throw std::runtime_error("EOF. There is no 'current spectrum'.");
    return spectra_[position_];
  }

  std::vector<Spectrum> spectra_;
  std::uint64_t counted_;
  std::size_t position_ = 0;
};

using Source = qarn::io::mavo::IncrementalMSMSReader<Peaks, ScriptedReader, alg::tags::Trafo>;

static_assert(qarn::mavo::detail::HasCallbackSetter<Source>, "the node hands its callback to the body");

class Callback : public qarn::mavo::IAlgorithmCallback {
public:
  bool cancellationRequested() const override { return cancel; }
  void reportProgress(double fraction) const override { progress.push_back(fraction); }
  void reportEvent(qarn::mavo::ProcessingEvent const&) const override {}

  bool cancel = false;
  mutable std::vector<double> progress;
};

qarn::mavo::DummyMetaData const meta;

/// A source over `reader` with `callback` attached (when given).
std::unique_ptr<Source> sourceOver(std::shared_ptr<ScriptedReader> reader, Callback* callback) {
  qarn::mavo::ParameterSet parameters("IncrementalMSMSReader");
  Source::getParameterDefinition(parameters);
  parameters.setParameterValue("reader", reader);  // an empty handle when none
  auto source = std::make_unique<Source>("qarn.io.sequential_peaklist_readers.msms_incremental_reader");
  source->setParameters(parameters);
  if (callback != nullptr) source->setAlgorithmCallbackInfo(callback);
  return source;
}

std::vector<ScriptedReader::Spectrum> threeSpectra() {
  return {{10.5, {100.0, 200.0}, 7}, {11.0, {}, 9}, {11.0, {300.0, 301.0, 302.0}, 8}};
}

TEST(IncrementalMSMSReader, DeliversEverySpectrumInOrderAndEndsAtExactlyOne) {
  auto reader = std::make_shared<ScriptedReader>(threeSpectra(), 3);
  Callback callback;
  auto source = sourceOver(reader, &callback);
  std::vector<std::tuple<double, std::size_t, unsigned long>> seen;
  Peaks peaks;
  double rt = -1.0;
  alg::PrecursorInfo precursor;
  precursor.quelfInfo.emplace();
  while (source->produce(peaks, rt, precursor, meta)) {
    seen.emplace_back(rt, peaks.size(), precursor.number);
    EXPECT_FALSE(precursor.quelfInfo.has_value()) << "the record is replaced whole, its optional part too";
  }
  EXPECT_EQ(seen, (std::vector<std::tuple<double, std::size_t, unsigned long>>{{10.5, 2, 7}, {11.0, 0, 9}, {11.0, 3, 8}}));
  ASSERT_EQ(callback.progress.size(), 3u);
  EXPECT_DOUBLE_EQ(callback.progress[0], 1.0 / 3.0);
  EXPECT_EQ(callback.progress.back(), 1.0);
  EXPECT_EQ(source->count(), 3u);
  EXPECT_FALSE(source->produce(peaks, rt, precursor, meta)) << "it never rewinds";
  EXPECT_EQ(source->count(), 3u);
}

TEST(IncrementalMSMSReader, ProgressNeverPassesOne) {
  // A reader that serves more spectra than it counted (or counts none).
  for (std::uint64_t const counted : {std::uint64_t{2}, std::uint64_t{0}}) {
    auto reader = std::make_shared<ScriptedReader>(threeSpectra(), counted);
    Callback callback;
    auto source = sourceOver(reader, &callback);
    Peaks peaks;
    double rt = 0;
    alg::PrecursorInfo precursor;
    while (source->produce(peaks, rt, precursor, meta)) {
    }
    ASSERT_EQ(callback.progress.size(), 3u) << counted;
    for (double p : callback.progress) EXPECT_LE(p, 1.0) << counted;
    EXPECT_EQ(callback.progress.back(), 1.0) << counted;
  }
}

TEST(IncrementalMSMSReader, AReaderWithoutSpectraGivesNothingAndLogsOnlyItsCount) {
  auto reader = std::make_shared<ScriptedReader>(std::vector<ScriptedReader::Spectrum>{}, 0);
  Callback callback;
  auto source = sourceOver(reader, &callback);
  Peaks peaks;
  double rt = 0;
  alg::PrecursorInfo precursor;
  bool produced = true;
  std::string const log = qarn::test_support::capturedLog([&] { produced = source->produce(peaks, rt, precursor, meta); });
  EXPECT_FALSE(produced);
  EXPECT_EQ(qarn::test_support::linesOf(log, "TRACE", "qarn.io.sequential_peaklist_readers.msms_incremental_reader"),
            "The supplied SequentialPeaklistReader offers 0 spectra.\n");
  EXPECT_EQ(qarn::test_support::countOf(log, "msms_incremental_reader"), 1u) << log;
  EXPECT_TRUE(callback.progress.empty());
}

TEST(IncrementalMSMSReader, CancellationLeavesReaderCountAndOutputsAsTheyWere) {
  auto reader = std::make_shared<ScriptedReader>(threeSpectra(), 3);
  Callback callback;
  auto source = sourceOver(reader, &callback);
  Peaks peaks;
  double rt = 0;
  alg::PrecursorInfo precursor;
  ASSERT_TRUE(source->produce(peaks, rt, precursor, meta));
  callback.cancel = true;
  EXPECT_FALSE(source->produce(peaks, rt, precursor, meta));
  EXPECT_EQ(reader->position(), 1u);
  EXPECT_EQ(source->count(), 1u);
  EXPECT_EQ(precursor.number, 7u);
  callback.cancel = false;
  ASSERT_TRUE(source->produce(peaks, rt, precursor, meta));
  EXPECT_EQ(precursor.number, 9u) << "the next call goes on where the cancelled one stood";
}

TEST(IncrementalMSMSReader, AFailedReadLeavesOutputsAndReaderOnTheSpectrum) {
  auto reader = std::make_shared<ScriptedReader>(threeSpectra(), 3);
  reader->failAt = 1;
  Callback callback;
  auto source = sourceOver(reader, &callback);
  Peaks peaks;
  double rt = 0;
  alg::PrecursorInfo precursor;
  ASSERT_TRUE(source->produce(peaks, rt, precursor, meta));
  EXPECT_THROW(source->produce(peaks, rt, precursor, meta), std::runtime_error);
  EXPECT_EQ(reader->position(), 1u);
  EXPECT_EQ(source->count(), 1u);
  EXPECT_EQ(peaks.size(), 2u);
  EXPECT_EQ(rt, 10.5);
  EXPECT_EQ(precursor.number, 7u);
  EXPECT_EQ(callback.progress.size(), 1u);
}

TEST(IncrementalMSMSReader, RefusesToRunWithoutReaderOrCallback) {
  struct Case {
    char const* name;
    bool withReader;
    bool withCallback;
    char const* message;
  };
  Case const cases[] = {
      {"no reader", false, true, "No reader instance supplied."},
      {"no reader, no callback", false, false, "No reader instance supplied."},
      {"reader without callback", true, false, "Progress/cancel not initialized."},
  };
  for (Case const& c : cases) {
    auto reader = c.withReader ? std::make_shared<ScriptedReader>(threeSpectra(), 3) : nullptr;
    Callback callback;
    auto source = sourceOver(reader, c.withCallback ? &callback : nullptr);
    Peaks peaks;
    double rt = 0;
    alg::PrecursorInfo precursor;
    try {
      source->produce(peaks, rt, precursor, meta);
      ADD_FAILURE() << c.name << ": no error";
    } catch (std::runtime_error const& e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
    if (reader) {
      EXPECT_EQ(reader->position(), 0u) << c.name;
    }
  }
}

TEST(IncrementalMSMSReader, DeclaresTheRequiredReaderParameter) {
  qarn::mavo::ParameterSet parameters("IncrementalMSMSReader");
  Source::getParameterDefinition(parameters);
  EXPECT_THROW(parameters.getParameterValue<std::shared_ptr<ScriptedReader>>("reader"), std::exception)
      << "a required parameter must be given";
  auto const* reader = parameters.getParameterObject("reader");
  ASSERT_NE(reader, nullptr);
  EXPECT_TRUE(reader->isRequired());
}

}  // namespace
