// Small molecules through the deisotoping node: planted features of small-molecule formulas
// (one of them chlorinated, one doubly charged) whose measured patterns come from a synthetic
// isotope-pattern file among unrelated patterns, on the LC-MS and the ion-mobility input; and
// the events of files that cannot serve, raised when the node's parameters are set.
#include <cluster-deisotoping/charge_conversion.hpp>
#include <cluster-deisotoping/node/lcms_cluster_deisotoping.hpp>

#include <deisotoping-testdata/isotope_pattern_files.hpp>
#include <deisotoping-testdata/planted_features.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <parameters/parameter_set.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using namespace qarn::mavo;
using testdata::PlantedFeature;

PlantedFeature molecule(std::string formula, int z, double frame, double scan) {
  PlantedFeature f;
  f.formula = std::move(formula);
  f.charge = z;
  f.apexFrame = frame;
  f.apexScan = scan;
  f.rtSigma = 2.5;
  f.scanSigma = 3.0;
  f.apexIntensity = 2e5;
  // Small molecules have few isotopes above a per cent.
  f.minShare = 0.004;
  return f;
}

testdata::PlantedTables const& tables() {
  static testdata::PlantedTables const generated = [] {
    testdata::PlantedSpec spec;
    spec.noise.mzJitterPpm = 1.0;
    spec.features = {molecule("C9H11N1O2", 1, 60, 40),        molecule("C16H13Cl1N2O1", 1, 140, 120),
                     molecule("C27H46O1", 1, 220, 200),       molecule("C20H25N3O1", 1, 300, 280),
                     molecule("C43H58N4O12", 1, 380, 360),    molecule("C62H86N12O16", 2, 460, 100),
                     molecule("C10H16N5O13P3", 1, 540, 300)};
    spec.noiseClusters = 30;
    spec.noiseMzLow = 100.0;
    spec.noiseMzHigh = 900.0;
    spec.noiseIntensityHigh = 500.0;
    return testdata::makePlantedTables(spec);
  }();
  return generated;
}

/// The features' own patterns (their simulated envelopes on the file's mass scale) among
/// unrelated ones.
std::string patternFile() {
  std::string text = testdata::syntheticPatternTable(1500, 11, 60.0, 1400.0, 0.1);
  for (PlantedFeature const& f : tables().features) {
    std::vector<double> masses;
    std::vector<double> shares;
    for (std::size_t k = 0; k < std::min<std::size_t>(6, f.isotopeMz.size()); ++k) {
      masses.push_back(massOfMz(f.isotopeMz[k], f.charge));
      shares.push_back(f.isotopeShare[k] * 1e4);
    }
    text += testdata::isotopePatternLine(masses, shares);
  }
  return text;
}

void fillRequired(ParameterSet& set) {
  for (std::string const& key : set.getKeys()) {
    Parameter const* p = set.getParameterObject(key);
    if (p != nullptr && p->isRequired() && !p->isSet()) set.setParameterValue(key, p->getValue());
  }
}

template <class Table>
ParameterSet smallMoleculeParameters(std::string const& file, std::function<void(ParameterSet&)> const& change = {}) {
  ParameterSet set("");
  LcmsClusterDeisotoping<Table>::getParameterDefinition(set);
  fillRequired(set);
  set.setParameterValue("substanceClass", std::string("small molecules"));
  set.setParameterValue("isotopePatternsFile", file);
  set.setParameterValue("chargeMax", 2);
  set.setParameterValue("minNumClusters", 2);
  if (change) change(set);
  return set;
}

/// The features found on the map with their charge, monoisotopic m/z and apex retention time.
template <class Table>
std::vector<std::string> missing(DeisotopedClusterMap<Table> const& map) {
  testdata::AcquisitionGrid const grid;
  std::vector<std::string> out;
  for (PlantedFeature const& f : tables().features) {
    float const rt = grid.frameRt(0) + grid.secondsPerFrame * static_cast<float>(f.apexFrame);
    bool found = false;
    for (auto const& c : map.m_clusters) {
      if (c.m_charge == f.charge && std::abs(c.m_monoMz - f.monoMz()) <= 0.007 && c.m_rtInterval.contains(rt)) {
        found = true;
      }
    }
    if (!found) out.push_back(f.formula);
  }
  return out;
}

TEST(SmallMoleculesNode, FindsThePlantedMoleculesWithPatternsFromTheFile) {
  qarn::test_support::TempDir dir("qarn-patterns");
  std::string const file = dir.file("isotopePatterns3.txt");
  testdata::writeTextFile(file, patternFile());
  {
    LcmsClusterDeisotoping<LcmsInputClusterTable> body;
    body.setParameters(smallMoleculeParameters<LcmsInputClusterTable>(file));
    DeisotopedClusterMap<LcmsInputClusterTable> map;
    body.process(tables().lcms, {}, map);
    EXPECT_EQ(missing(map), std::vector<std::string>{}) << "LC-MS";
  }
  {
    LcmsClusterDeisotoping<TimsInputClusterTable> body;
    body.setParameters(smallMoleculeParameters<TimsInputClusterTable>(file, [](ParameterSet& s) {
      s.setParameterValue("timsRasterClusters", true);
    }));
    DeisotopedClusterMap<TimsInputClusterTable> map;
    body.process(tables().tims, {}, map);
    EXPECT_EQ(missing(map), std::vector<std::string>{}) << "4D raster";
  }
}

// Pattern files that cannot serve fail when the node's parameters are set, before any node
// runs, with the file's event naming the file (and the line, the size or the key).
TEST(SmallMoleculesNode, PatternFilesThatCannotServeFailWhenTheParametersAreSet) {
  qarn::test_support::TempDir dir("qarn-patterns");
  std::string const good = testdata::isotopePatternLine(std::vector<double>{300.0, 301.0}, std::vector<double>{1.0, 0.3});
  std::string const large = dir.file("large.txt");
  testdata::writeTextFile(large, "");
  ASSERT_EQ(::truncate(large.c_str(), static_cast<off_t>(33 * 1024 * 1024)), 0);
  struct Case {
    std::string name;
    std::string file;
    /// The file's text; none: the file is not written.
    std::optional<std::string> text;
    std::string event;
    std::string info;
  } const cases[] = {
      {"missing file", dir.file("absent.txt"), std::nullopt, "IsotopePatternFileNotFound",
       dir.file("absent.txt") + "; the substance class \"small molecules\" needs an isotope-pattern file, named by "
                                "isotopePatternsFile"},
      {"empty file", dir.file("empty.txt"), "", "noPatternTrees", dir.file("empty.txt") + ": the file holds no isotope pattern"},
      {"over the size cap", large, std::nullopt, "IsotopePatternFileNotFound",
       large + ": 34603008 bytes, above the cap of 33554432 bytes (32 MiB) of an isotope-pattern file"},
      {"negative mass", dir.file("mass.txt"), good + "300 -301 0 0 0 0 1 1 0 0 0 0\n", "gapInInputData",
       dir.file("mass.txt") + ": line 2: a negative mass"},
      {"negative intensity", dir.file("intensity.txt"), good + good + "300 301 0 0 0 0 1 -0.5 0 0 0 0\n", "gapInInputData",
       dir.file("intensity.txt") + ": line 3: a negative intensity"},
      {"eleven numbers", dir.file("short.txt"), good + "300 301 0 0 0 0 1 1 0 0 0\n", "readcsvWrongRowSize",
       dir.file("short.txt") + ": line 2"},
      // Charge 2 (searched first) takes only the patterns that are not halogen-like.
      {"halogen-like patterns only", dir.file("halogens.txt"), testdata::syntheticPatternTable(20, 3, 60.0, 1200.0, 1.0),
       "noPatternTrees",
       dir.file("halogens.txt") + ": no isotope pattern for charge 2 (charges other than +1 take only the patterns "
                                  "that are not halogen-like, and none of them lies in the m/z windows)"},
      {"patterns below the m/z windows", dir.file("low.txt"),
       testdata::isotopePatternLine(std::vector<double>{20.0, 21.0}, std::vector<double>{1.0, 0.3}), "noPatternTrees",
       dir.file("low.txt") + ": no isotope pattern for charge 2 (charges other than +1 take only the patterns "
                             "that are not halogen-like, and none of them lies in the m/z windows)"},
  };
  for (Case const& c : cases) {
    if (c.text) testdata::writeTextFile(c.file, *c.text);
    LcmsClusterDeisotoping<LcmsInputClusterTable> body;
    try {
      body.setParameters(smallMoleculeParameters<LcmsInputClusterTable>(c.file));
      ADD_FAILURE() << c.name << ": no event";
    } catch (ProcessingEvent const& event) {
      EXPECT_EQ(event.getName(), c.event) << c.name;
      EXPECT_EQ(event.getInfo(), c.info) << c.name;
    }
  }
  // A readable file is read then too, and the run finds its patterns.
  std::string const file = dir.file("isotopePatterns3.txt");
  testdata::writeTextFile(file, patternFile());
  LcmsClusterDeisotoping<LcmsInputClusterTable> body;
  EXPECT_NO_THROW(body.setParameters(smallMoleculeParameters<LcmsInputClusterTable>(file)));
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
