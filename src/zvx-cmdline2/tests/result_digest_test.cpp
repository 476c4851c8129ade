// The shipped program's results on a fixed generated acquisition stay exactly what they were:
// changes that only make the run faster or smaller (parallel stages, other data layouts, other
// ways of writing the files) must not move a single bit of the ".features" content or of the MGF
// records. The run is made on all cores and on one core, so that both the parallel paths and the
// single-thread path are compared.

#include "child_run.hpp"
#include "one_core.hpp"
#include "result_content.hpp"

#include <tdfsynth/generator.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace zvx_test {
namespace {

// The digests of the current results (the parallel stages left them unchanged; the more precise
// feature m/z, the narrower ghost rule, the precursor assignment without rival readings of one
// ion, the mobility margins counted in scans with bridged clusters merged, the charge-2z
// match without what the seed's charge-z match explains and the charge-z and charge-2z matches
// without what the other ion of an interleaved pair explains, the monoisotopic m/z that passes
// over a first member pulled away by a merged neighbour, the raw m/z of a cluster taken from
// its core when a merged neighbour pulls the centroid of all its peaks, the interleaved z/2z
// readings judged on all a shared cluster holds, a shared cluster of the other ion's elution
// counted as correlating, the isotopes placed in a seed's grid by their m/z centroid where their
// pixel m/z misses the predicted interval, the monoisotopic m/z from the middle estimate where
// no two of the first three members agree, the peaks of other co-eluting ions left out of a
// pattern's essential positions, the clusters with an isotope partner of their own that
// deghosting keeps beside a strong ion, the isotope walk going on from the mean m/z of the
// ion-mobility clusters found on its way, the interleaved ion read with the shared clusters
// split by a joint fit of both ions' patterns, the clusters split by their m/z populations
// with the two halves of one ion merged, a weak population far from a strong one cut off, the
// clusters split at an elution valley whose sides have m/z means apart, the clusters wider in
// m/z than one ion split into two co-eluting ions, the correlation of raster clusters over
// bins across the ion's mobility width with isotopes placed by their centroid up to 4
// tolerances off, a peak inside a neighbour ion's cluster window kept from a stronger
// cluster that reaches it only by its width, and an isotope merged with another ion's stronger
// line read at its share of the cluster's pixel changed them on purpose).
// Regenerate them ONLY when a change is meant to change results (a fix of the algorithms, new rows in the files):
// run this test, take the digests it prints on failure, check with the end-to-end scores
// (EndToEnd4d) that the new results are sound, and state the change of results in the commit.
// A change that is not meant to change results must leave them as they are.
constexpr char const* kFeaturesDigest = "d3f88739d54bfa42";
constexpr char const* kMgfDigest = "4addc44a11a146c5";

/// About a million MS1 peaks and a few hundred QUELF precursors: enough for every parallel path
/// (frame chunks, several precursors in flight), a few seconds per run.
tdfsynth::GenerationResult generateRun(TempDir const& dir) {
  tdfsynth::Options options;
  options.seed = 5;
  options.frames = 150;
  options.features = 800;
  return tdfsynth::generate(options, dir.path().string() + "/digest.d");
}

/// The bundled example configuration without the recalibration against planted calibrants (this
/// acquisition has none), with the analysis directory replaced.
std::string writeConfig(TempDir const& dir, std::string const& analysisDirectory) {
  std::ifstream in(ZVX_EXAMPLE_CONFIG);
  std::ostringstream out;
  std::string line;
  auto dropped = [](std::string const& text) {
    for (char const* key : {"useCalibrationSegment=", "PeltaWorkflow.referenceMassLists=", "PeltaWorkflow.rawMassTolerance",
                            "PeltaWorkflow.calibrantIntensityThreshold="}) {
      if (text.rfind(key, 0) == 0) return true;
    }
    return false;
  };
  while (std::getline(in, line)) {
    if (line.rfind("analysisDirectory=", 0) == 0) line = "analysisDirectory=" + analysisDirectory;
    if (!dropped(line)) out << line << "\n";
  }
  std::string const path = dir.file("run.config");
  writeFile(path, out.str());
  return path;
}

TEST(ResultDigest, FeaturesAndMgfOfAFixedAcquisitionAreThoseOfTheReferenceRun) {
  TempDir dir;
  auto const generated = generateRun(dir);
  std::string const directory = generated.dDirectory.string();
  std::string const config = writeConfig(dir, directory);
  for (bool const oneCore : {false, true}) {
    SCOPED_TRACE(oneCore ? "one core" : "all cores");
    RunResult r;
    if (oneCore) {
      OneCore const pinned;
      r = runChild(ZVX_PROGRAM, dir, {"--ff", "4d", "--readconfig", config});
    } else {
      r = runChild(ZVX_PROGRAM, dir, {"--ff", "4d", "--readconfig", config});
    }
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string const features = featuresContent(directory + "/digest.d.features");
    std::string const mgf = mgfContent(directory + "/digest.mgf");
    // The row counts tell at a glance which table moved.
    std::string counts;
    for (std::size_t at = features.find("== "); at != std::string::npos; at = features.find("\n== ", at + 1)) {
      std::size_t const start = features[at] == '\n' ? at + 1 : at;
      counts += features.substr(start, features.find('\n', start) - start) + "\n";
    }
    EXPECT_EQ(contentDigest(features), kFeaturesDigest) << counts;
    EXPECT_EQ(contentDigest(mgf), kMgfDigest) << "MGF of " << mgf.size() << " bytes";
  }
}

}  // namespace
}  // namespace zvx_test
