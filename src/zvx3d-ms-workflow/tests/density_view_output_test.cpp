/*
 * Checks the density view file byte by byte against an independent encoder, and checks when that
 * file may appear or change. A test builds an Acquisition folder, configures a body, passes it a
 * map through consume() and ends with commit(), discard() or plain destruction. Bytes and
 * expectedFile produce the reference content without using the code under test. The remaining
 * tests cover the disabled state, an older file under the same name, and failures to open or
 * write.
 */
#include <zvx3d/density_view_output.hpp>

#include <zorvex/algos/output_sink_completion.hpp>

#include <mavo/datatypes/dummy_meta_data.hpp>
#include <parameters/parameter_set.hpp>
#include <qarn/test_support/log_capture.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <csignal>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = boost::filesystem;
namespace alg = qarn::algorithm;
using qarn::test_support::readFile;
using qarn::test_support::TempDir;
using qarn::test_support::writeFile;
using qarn::zvx::DensityViewOutput;

static_assert(qarn::zvx::CompletableOutput<DensityViewOutput>, "the run's completion step commits or discards the file");

/// An acquisition folder "run.d" with its data file named in the description.
struct Acquisition {
  // The members below are initialized from one another in declaration order: folder needs dir, and
  // viewFile needs folder.
  TempDir dir{"zvx3d-density-view"};
  fs::path folder = dir.path() / "run.d";
  std::string viewFile = (folder / "DensViewDenoised.ami").string();
  qarn::io::mavo::MsInputInfo info;

  Acquisition() {
    fs::create_directories(folder);
    // This data file is named but never created; the tests rely on that when they expect the view
    // to be the single file in the folder.
    info.fileName = (folder / "analysis.qdx").string();
    info.analysisName = "run.d";
  }
};

struct Spectrum {
  float rt;
  std::vector<double> mz;
  std::vector<float> intensity;
};

// Builds a map with one entry per spectrum in every list. The positions count from 1 and the ids
// from 101, because both are taken after the push.
alg::LCMSMap makeMap(std::vector<Spectrum> const& spectra) {
  std::vector<float> rt;
  std::vector<unsigned long> indexRt;
  std::vector<unsigned long> ids;
  std::vector<alg::Peaklist> peaks;
  std::vector<alg::TrafoPtr> trafos;
  for (Spectrum const& s : spectra) {
    rt.push_back(s.rt);
    indexRt.push_back(rt.size());
    ids.push_back(rt.size() + 100);
    // The index value 7 is a filler that must not reach the file: the expected 16-bit column is
    // all zeros.
    std::vector<double> index(s.mz.size(), 7.0);
    peaks.emplace_back(s.mz, index, s.intensity);
    trafos.emplace_back();
  }
  return alg::LCMSMap(rt, indexRt, ids, peaks, trafos);
}

/// The expected file, built value by value in little-endian byte order.
class Bytes {
public:
  // The width written follows the argument's type, so literals matter: 1.0f gives four bytes, 1.0
  // would give eight. The lowest byte goes first on any host, for example int32 3 becomes 03 00 00
  // 00.
  template <class T>
  Bytes& add(T value) {
    using U = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                                 std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                                    std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
    auto bits = std::bit_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) text_.push_back(static_cast<char>((bits >> (8 * i)) & 0xffu));
    return *this;
  }
  std::string const& text() const { return text_; }

private:
  std::string text_;
};

/// The file the format prescribes for `spectra`, with the given trailer extremes.
std::string expectedFile(std::vector<Spectrum> const& spectra, double maxIntensity, double minIntensity, double maxMz,
                         double minMz) {
  // Sizes that the tests count on: 8 bytes of head, 8 per retention time, 28 per block plus 10 per
  // peak (4 + 4 + 2), and 49 of trailer (4 * 4 + 4 * 8 + 1).
  Bytes b;
  b.add(std::int32_t{3}).add(static_cast<std::uint32_t>(spectra.size()));
  for (Spectrum const& s : spectra) b.add(static_cast<double>(s.rt));
  for (Spectrum const& s : spectra) {
    auto const n = static_cast<std::uint32_t>(s.mz.size());
    b.add(n);
    for (double mz : s.mz) b.add(static_cast<float>(mz));
    b.add(n);
    for (float intensity : s.intensity) b.add(intensity);
    b.add(n);
    for (std::uint32_t i = 0; i < n; ++i) b.add(std::uint16_t{0});
    b.add(std::int32_t{1}).add(1.0f).add(1.0f).add(1.0f);
  }
  for (int i = 0; i < 4; ++i) b.add(std::int32_t{1});
  b.add(maxIntensity).add(minIntensity).add(maxMz).add(minMz).add(std::uint8_t{0});
  return b.text();
}

qarn::mavo::DummyMetaData const meta;

/// A body configured from its own parameter definition; `enable` when given.
DensityViewOutput& configure(DensityViewOutput& body, std::optional<bool> enable = true) {
  qarn::mavo::ParameterSet parameters("DensityViewOutput");
  DensityViewOutput::getParameterDefinition(parameters);
  if (enable) parameters.setParameterValue("enable", *enable);
  body.setParameters(parameters);
  return body;
}

// Returns a sorted set, so directory order plays no part and comparing with a single name also
// reveals leftover files.
std::set<std::string> filesIn(fs::path const& dir) {
  std::set<std::string> names;
  for (auto const& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// The text "<no error>" makes a missing exception fail the message checks that follow. Exceptions
// not derived from std::exception pass through.
template <class F>
std::string errorOf(F&& f) {
  try {
    f();
  } catch (std::exception const& e) {
    return e.what();
  }
  return "<no error>";
}

// 100.1 and 300.000001 are not float32 values: the blocks hold them rounded, the trailer keeps
// them whole. The largest float32 intensity must come out unchanged in the trailer.
std::vector<Spectrum> const kExample{
    {12.5f, {100.1, 200.0, 300.000001}, {5.5f, std::numeric_limits<float>::max(), 0.001f}},
    {13.25f, {}, {}},
};

TEST(DensityViewOutput, WritesTheExampleMapByteForByte) {
  Acquisition acq;
  DensityViewOutput body;
  configure(body);
  std::string const log = qarn::test_support::capturedLog([&] { body.consume(acq.info, makeMap(kExample), meta); });
  EXPECT_NE(log.find("Creating new output file " + acq.viewFile), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(acq.viewFile)) << "nothing under the output name before the completion step";
  body.commit();

  std::string const file = readFile(acq.viewFile);
  // 8 + 2 * 8 + 58 + 28 + 49 = 159. The assertion ends the test on another size, before substr is
  // applied to the file.
  ASSERT_EQ(file.size(), 159u);
  EXPECT_EQ(file, expectedFile(kExample, std::numeric_limits<float>::max(), 0.001f, 300.000001, 100.1));
  // The empty spectrum's block: three zero counts, int32 1 and three float32 1.0.
  std::string const emptyBlock = Bytes().add(0u).add(0u).add(0u).add(1).add(1.0f).add(1.0f).add(1.0f).text();
  // The empty block starts after the head (4 + 4), two retention times (16) and the first block
  // (28 + 3 * 10 = 58), at offset 82.
  EXPECT_EQ(file.substr(4 + 4 + 16 + 58, 28), emptyBlock);
  EXPECT_EQ(filesIn(acq.folder), std::set<std::string>{"DensViewDenoised.ami"});
}

TEST(DensityViewOutput, MapsWithoutPeaksGetZeroExtremes) {
  struct Case {
    char const* name;
    std::vector<Spectrum> spectra;
  };
  std::vector<Case> const cases{
      {"no spectrum", {}},
      {"only empty spectra", {{1.0f, {}, {}}, {2.0f, {}, {}}}},
  };
  for (Case const& c : cases) {
    Acquisition acq;
    DensityViewOutput body;
    configure(body);
    body.consume(acq.info, makeMap(c.spectra), meta);
    body.commit();
    std::string const file = readFile(acq.viewFile);
    // An empty spectrum costs 36 bytes, 8 for its retention time and 28 for its block: no spectrum
    // gives 57, two give 129.
    EXPECT_EQ(file.size(), 57u + 36u * c.spectra.size()) << c.name;
    EXPECT_EQ(file, expectedFile(c.spectra, 0.0, 0.0, 0.0, 0.0)) << c.name;
  }
}

// The minimum intensity sits in the second spectrum and the other three extremes in the fourth, so
// looking at one spectrum isn't enough. An empty spectrum counted as zero would pull both minima
// down to 0.
TEST(DensityViewOutput, ExtremesSpanEverySpectrumAndSkipEmptyOnes) {
  std::vector<Spectrum> const spectra{
      {1.0f, {}, {}},
      {2.0f, {400.0, 410.0}, {20.0f, 3.0f}},
      {3.0f, {}, {}},
      {4.0f, {150.25, 900.5}, {70.0f, 50.0f}},
  };
  Acquisition acq;
  DensityViewOutput body;
  configure(body);
  body.consume(acq.info, makeMap(spectra), meta);
  body.commit();
  EXPECT_EQ(readFile(acq.viewFile), expectedFile(spectra, 70.0, 3.0, 900.5, 150.25));
}

TEST(DensityViewOutput, ALargeMapWrittenInPiecesEqualsTheFormat) {
  // Over a megabyte of peaks, so the file is written in several pieces, one spectrum larger
  // than a piece.
  std::vector<Spectrum> spectra;
  for (int s = 0; s < 3; ++s) {
    Spectrum spectrum{static_cast<float>(s) * 0.5f, {}, {}};
    std::size_t const peaks = s == 1 ? 150000 : 7;
    for (std::size_t k = 0; k < peaks; ++k) {
      spectrum.mz.push_back(100.0 + 0.001 * static_cast<double>(k) + s);
      // Since 37 and 1000 share no factor, the long spectrum runs through every value from 1 to
      // 1000, which gives the extremes expected below.
      spectrum.intensity.push_back(static_cast<float>((k * 37 + static_cast<std::size_t>(s)) % 1000 + 1));
    }
    spectra.push_back(std::move(spectrum));
  }
  Acquisition acq;
  DensityViewOutput body;
  configure(body);
  body.consume(acq.info, makeMap(spectra), meta);
  body.commit();
  std::string const file = readFile(acq.viewFile);
  EXPECT_EQ(file.size(), 57u + 36u * 3 + 10u * 150014);
  // The largest m/z is the last one of the long spectrum, 100 + 149.999 + 1 = 250.999; the
  // smallest is the first peak of spectrum 0.
  EXPECT_EQ(file, expectedFile(spectra, 1000.0, 1.0, spectra[1].mz.back(), 100.0));
}

TEST(DensityViewOutput, DisabledLeavesAnOlderFileAlone) {
  // The first round leaves the parameter unset, the second sets it to false; both must behave
  // alike, commit() included.
  for (std::optional<bool> const enable : {std::optional<bool>(), std::optional<bool>(false)}) {
    Acquisition acq;
    writeFile(acq.viewFile, "older view");
    DensityViewOutput body;
    configure(body, enable);
    body.consume(acq.info, makeMap(kExample), meta);
    body.commit();
    EXPECT_EQ(readFile(acq.viewFile), "older view") << (enable ? "enable false" : "the default");
    EXPECT_EQ(filesIn(acq.folder), std::set<std::string>{"DensViewDenoised.ami"});
  }
}

TEST(DensityViewOutput, ReplacesAnOlderFileOnlyWhenCommitted) {
  Acquisition acq;
  // Longer than the 159 bytes of the new file, so overwriting in place without truncation would
  // leave a tail of x behind.
  std::string const older(4096, 'x');
  writeFile(acq.viewFile, older);
  {
    DensityViewOutput body;
    configure(body);
    body.consume(acq.info, makeMap(kExample), meta);
    EXPECT_EQ(readFile(acq.viewFile), older);
    body.discard();
    EXPECT_EQ(readFile(acq.viewFile), older) << "a discarded run keeps the older file";
  }
  {
    DensityViewOutput body;
    configure(body);
    body.consume(acq.info, makeMap(kExample), meta);
  }
  EXPECT_EQ(readFile(acq.viewFile), older) << "a body ended without its completion step keeps the older file";
  EXPECT_EQ(filesIn(acq.folder), std::set<std::string>{"DensViewDenoised.ami"}) << "no temporary file stays";

  DensityViewOutput body;
  configure(body);
  // Two calls before a single commit: the one-peak map must leave no trace in the result.
  body.consume(acq.info, makeMap({{1.0f, {500.0}, {9.0f}}}), meta);
  body.consume(acq.info, makeMap(kExample), meta);
  body.commit();
  EXPECT_EQ(readFile(acq.viewFile), expectedFile(kExample, std::numeric_limits<float>::max(), 0.001f, 300.000001, 100.1))
      << "the older file is replaced, never appended to, and a later call replaces an earlier one";
  EXPECT_EQ(filesIn(acq.folder), std::set<std::string>{"DensViewDenoised.ami"});
}

TEST(DensityViewOutput, AFolderThatCannotBeWrittenFailsNamingTheFile) {
  Acquisition acq;
  qarn::io::mavo::MsInputInfo missing = acq.info;
  missing.fileName = (acq.dir.path() / "gone.d" / "analysis.qdx").string();
  DensityViewOutput body;
  configure(body);
  std::string const error = errorOf([&] { body.consume(missing, makeMap(kExample), meta); });
  std::string const path = (acq.dir.path() / "gone.d" / "DensViewDenoised.ami").string();
  // Finding the text at position 0 with rfind is a prefix test, so anything may follow the path in
  // the message.
  EXPECT_EQ(error.rfind("Couldn't open output file " + path, 0), 0u) << error;
  EXPECT_NO_THROW(body.commit());
  EXPECT_FALSE(fs::exists(acq.dir.path() / "gone.d"));
}

TEST(DensityViewOutput, AFailedWriteFailsTheRunAndKeepsTheOlderFile) {
  Acquisition acq;
  writeFile(acq.viewFile, "older view");
  DensityViewOutput body;
  configure(body);
  // A file-size limit makes a write fail with EFBIG (its signal ignored).
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process; once ignored, the write returns an error that the body
  // can report.
  auto const previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // 100 bytes is less than the 159 of the example file, so the output can't be completed. Lowering
  // just the soft limit lets the process raise it again.
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // errorOf catches the exception here, so the limit and the signal handler are restored before
  // the checks run.
  std::string const error = errorOf([&] { body.consume(acq.info, makeMap(kExample), meta); });
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_NE(error.find("'" + acq.viewFile + "'"), std::string::npos) << error;
  EXPECT_NO_THROW(body.commit()) << "nothing is left to commit";
  EXPECT_EQ(readFile(acq.viewFile), "older view");
  EXPECT_EQ(filesIn(acq.folder), std::set<std::string>{"DensViewDenoised.ami"}) << "no truncated file stays";
}

}  // namespace
