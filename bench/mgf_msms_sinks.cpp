// bench-deps: zorvex zorvex-results Boost::filesystem
// The two MS/MS sinks of a run: 50,000 output compounds of 100 peak lines each (40 deconvoluted
// compounds converted to one charge and 60 fill peaks, one assigned feature) into the MGF file
// (from the first record to the rename of the finished file) and into the ".features" file (from
// opening its writer to the commit). One run per iteration; counter compounds/s. Both sinks are
// serial nodes: one body, one thread.
#include <zorvex/algos/mgf_sink.hpp>
#include <zorvex/algos/msms_sqlite_sink.hpp>
#include <zorvex/feature_writer.hpp>

#include <mavo/datatypes/dummy_meta_data.hpp>
#include <ms-deconvolution/ms_deconvolution_component_statistics.hpp>
#include <parameters/parameter_set.hpp>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace alg = qarn::algorithm;
namespace cd = qarn::algorithm::cluster_deisotoping;
using qarn::zvx::FeatureFinder4d;
using qarn::zvx::ZorvexCompound;

// Shared by both benchmarks. 50,000 compounds from a pool of 200 make 250 passes over it, so each
// precursor number reaches a sink 250 times per run.
constexpr std::size_t kCompounds = 50000;
/// Distinct compounds, cycled through (the sinks' work does not depend on repeats).
constexpr std::size_t kPool = 200;
// Each of the 40 gives two peaks to the table and the 60 fill peaks give one each, so a compound's
// peak table has 40 * 2 + 60 = 140 rows.
constexpr std::size_t kDeconvoluted = 40;
constexpr std::size_t kFill = 60;
constexpr double kAdduct = 1.00727646688;

/// 40 compounds of one doubly charged two-peak component and 60 unassigned peaks above 10.
ZorvexCompound makeCompound(unsigned long precursor) {
  ZorvexCompound c;
  auto table = boost::make_shared<alg::MsDeconvolutionPeakTable>();
  double const nan = std::numeric_limits<double>::quiet_NaN();
  std::size_t row = 0;
  // `row` counts up with every push, so the number stored in a row equals its position in the
  // table; the peaks made below address rows by that position.
  auto add = [&](double mz, float intensity) {
    table->push_back(alg::MsDeconvolutionPeakTable::row_type(mz, row++, intensity, 0.01, nan, nan));
  };
  // Pair k takes rows 2k and 2k + 1, for example rows 6 and 7 for k = 3. The component loop below
  // relies on this layout, so nothing may be added before or between the pairs. The small term
  // with `precursor` shifts the pairs by 0.001 per compound, which keeps pooled compounds
  // distinct.
  for (std::size_t k = 0; k < kDeconvoluted; ++k) {
    double const mz = 300.0 + 17.3 * static_cast<double>(k) + 0.001 * static_cast<double>(precursor);
    add(mz, 1000.0f + static_cast<float>(k));
    add(mz + 0.5017, 600.0f + static_cast<float>(k));
  }
  // These land in rows 80 to 139, behind the pairs, and no component refers to them. The table is
  // therefore in insertion order, not in m/z order.
  for (std::size_t k = 0; k < kFill; ++k) add(250.0 + 13.1 * static_cast<double>(k), 20.0f + static_cast<float>(k));
  // `row` is now the table size, so the peak list covers paired and fill peaks alike.
  for (std::size_t i = 0; i < row; ++i) c.compoundList.peaks.push_back(alg::MsDeconvolutionPeak(table, i));
  c.compoundList.adductMass = kAdduct;
  for (std::size_t k = 0; k < kDeconvoluted; ++k) {
    alg::MsDeconvolutionComponent component;
    component.charge = 2;
    component.addIsotopePeak(alg::MsDeconvolutionPeak(table, 2 * k));
    component.addIsotopePeak(alg::MsDeconvolutionPeak(table, 2 * k + 1));
    component.setMainPeakIdx(0);
    // Built from the component as it stands here, so charge, peaks and main peak have to be set
    // first.
    component.statistics = alg::MsDeconvolutionComponentStatistics(component);
    c.compoundList.appendCompound(alg::MsDeconvolutionCompound({component}));
  }
  c.precursorInfo.number = precursor;
  c.precursorInfo.rt = 600.0 + static_cast<double>(precursor);
  c.precursorInfo.isolationMz = 700.0;
  c.precursorInfo.isolationWindowLower = 699.0;
  c.precursorInfo.isolationWindowUpper = 701.0;
  c.precursorInfo.charge = 2;
  c.precursorInfo.collisionEnergy = 30.0;
  qarn::zvx::FeatureMoreInfo info;
  info.isotopes.push_back(qarn::zvx::IsotopeTable::row_type(700.1, 100.0f, true));
  c.assignedFeatures4d.push_back(qarn::zvx::MiniFeature4d(precursor, 700.1, 600.0f, 1.0f, 5000.0f, 7000.0f, 2,
                                                          qarn::zvx::RtInfo{590.0f, 610.0f, 5.0f},
                                                          qarn::zvx::MobilityInfo{0.98f, 1.02f}, std::move(info)));
  return c;
}

// The pool is built once, on the first call, and lives until the program ends. Both benchmarks
// call this before their loop, which keeps building it out of the measured time.
std::vector<ZorvexCompound> const& pool() {
  static std::vector<ZorvexCompound> const compounds = [] {
    std::vector<ZorvexCompound> list;
    for (std::size_t i = 0; i < kPool; ++i) list.push_back(makeCompound(i + 1));
    return list;
  }();
  return compounds;
}

struct Acquisition {
  boost::filesystem::path dir =
      boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("zorvex-bench-%%%%-%%%%");
  qarn::io::mavo::MsInputInfo info;
  Acquisition() {
    boost::filesystem::create_directories(dir / "bench.d");
    info.fileName = (dir / "bench.d" / "analysis.tdf").string();
    info.analysisName = "bench.d";
  }
  ~Acquisition() {
    // With an error code, a failed removal is ignored instead of throwing out of the destructor.
    boost::system::error_code ec;
    boost::filesystem::remove_all(dir, ec);
  }
};

template <class Body>
void configure(Body& body, bool enableKey) {
  // Starts from the parameters the body class defines itself and changes only "enable", which must
  // happen before the set is handed over.
  qarn::mavo::ParameterSet parameters("Sink");
  Body::getParameterDefinition(parameters);
  if (enableKey) parameters.setParameterValue("enable", true);
  body.setParameters(parameters);
}

void MgfSink(benchmark::State& state) {
  auto const& compounds = pool();
  qarn::mavo::DummyMetaData meta;
  Acquisition acq;
  for (auto _ : state) {
    // A new body per iteration, so configuring, consuming and committing all count as measured
    // time.
    qarn::zvx::MGFOutput<FeatureFinder4d> body;
    configure(body, true);
    for (std::size_t i = 0; i < kCompounds; ++i) body.consume(acq.info, compounds[i % kPool], meta);
    body.commit();
  }
  // The rate multiplies the count by the iterations: two runs taking 10 s in total would show
  // 100,000 / 10 = 10,000 compounds/s.
  state.counters["compounds/s"] =
      benchmark::Counter(static_cast<double>(kCompounds), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["fileMB"] =
      static_cast<double>(boost::filesystem::file_size(acq.dir / "bench.d" / "bench.mgf")) / (1024.0 * 1024.0);
}

void MsmsSqliteSink(benchmark::State& state) {
  auto const& compounds = pool();
  qarn::mavo::DummyMetaData meta;
  Acquisition acq;
  for (auto _ : state) {
    // Writing the precursors is preparation and stays off the clock, including its commit. The map
    // stays empty; only the 200 precursor infos, one per pooled compound, are passed on.
    state.PauseTiming();
    // The feature writer's file with the precursors the MS/MS rows link to.
    cd::DeisotopedClusterMap<cd::TimsInputClusterTable> map;
    std::vector<alg::PrecursorInfo> precursors;
    for (auto const& c : compounds) precursors.push_back(c.precursorInfo);
    qarn::zvx::FeatureWriter<cd::TimsInputClusterTable> featureWriter;
    configure(featureWriter, true);
    featureWriter.consume(acq.info, map, precursors, meta);
    featureWriter.commit();
    state.ResumeTiming();

    // Declared after the clock resumes, so that constructing and configuring the sink are measured
    // too.
    qarn::zvx::MsmsSqliteOutput<FeatureFinder4d> body;
    configure(body, true);
    for (std::size_t i = 0; i < kCompounds; ++i) body.consume(acq.info, compounds[i % kPool], meta);
    body.commit();
  }
  state.counters["compounds/s"] =
      benchmark::Counter(static_cast<double>(kCompounds), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["fileMB"] =
      static_cast<double>(boost::filesystem::file_size(acq.dir / "bench.d" / "bench.d.features")) / (1024.0 * 1024.0);
}

// The fixed iteration count replaces the library's own search for one, and rates are taken from
// wall-clock time.
BENCHMARK(MgfSink)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(MsmsSqliteSink)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
