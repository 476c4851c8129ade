#pragma once

#include <lcms-clustering/detail/throw_functions.hpp>
#include <lcms-clustering/detail/variable_reader.hpp>

#include <parameters/bounds.hpp>
#include <parameters/i_parameterset.hpp>
#include <qarn/logging/logger.hpp>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// Tuning values of the iterative 3D ion-mobility clustering. 26 of the 57 values are also node
/// parameters, named "C3D" followed by the value's key; "C3DparamFile" names an optional tuning
/// file that, when given, supplies all 57 values and overrides the node parameters. The other 31
/// values can be changed only through the file.
struct Clustering3DParam {
  bool parallel = true;
  int seed = 1;
  int numGenerations = 5;
  double iterationsMultiplier = 1.0;
  int samplingFactor = 12;
  double samplingFactorMultiplier = 2.0;
  double minQuality = 1.1;
  double minSumg = 10.0;
  double sumgyPow = 1.5;
  double initRtSd = 4.0;
  double initMobSd = 0.014;
  double initMzSd = 0.01;
  double minRtSd = 2.0;
  double minMobSd = 0.01;
  double minMzSd = 0.007;
  double maxMzSd = 1000000.0;
  double convergeDelta = 0.03;
  double initConflictScaleSd = 2.0;
  double conflictScaleSd = 1.0;
  double scaleSd = 2.5;
  double scaleSdWide = 3.0;
  double qualityScale1 = 2.0;
  double qualityScale2 = 10.0;
  double qualityScaleMax = 3.0;
  bool useRtForQuality = true;
  double aggregateScale1 = 1.7;
  double aggregateScale2 = 20.0;
  double maxDeltaFactor = 3.5;
  double buckSizeRt = 1000000.0;
  double buckSizeMob = 1000000.0;
  double buckSizeMz = 0.05;
  double resolveBuckSizeRt = 20.0;
  double resolveBuckSizeMob = 0.2;
  double resolveBuckSizeMz = 0.1;
  double mergeBuckSizeRt = 160.0;
  double mergeBuckSizeMob = 100000.0;
  double mergeBuckSizeMz = 0.2;
  bool allToOut = false;
  bool doPlotting = false;
  int plotSampling = 1;
  float plotRt0 = 0;
  float plotRt1 = 0;
  float plotMob0 = 0;
  float plotMob1 = 0;
  double plotMz0 = 0;
  double plotMz1 = 0;
  double plotJitterRt = 0.5;
  double plotJitterMob = 0.0007;
  double plotJitterMz = 0.0025;
  int traceId = -1;
  bool doTraceRect = false;
  float traceRt0 = 0;
  float traceRt1 = 0;
  float traceMob0 = 0;
  float traceMob1 = 0;
  double traceMz0 = 0;
  double traceMz1 = 0;
  /// Always scaleSdWide * scaleSdWide.
  double scaleSdWideSquared = 9.0;

  static constexpr char const* keyPrefix = "C3D";
  static constexpr char const* paramFileKey = "paramFile";

  /// Declares the 26 node parameters ("C3D" + key, the default above, not required; numbers at
  /// least 0, counts at most kLargestCount) in print order, then "C3DparamFile" (empty text),
  /// each with its description (descriptionOf).
  static void getDef(mavo::IParameterSet& definition);

  /// Reads the 26 node parameters, then, when "C3DparamFile" is not empty, all 57 values from
  /// that tuning file; last scaleSdWideSquared. The other fields keep their values.
  void set(mavo::IParameterSet const& parameters);

  /// Replaces all 57 values from the tuning file at `path` (opened as given). A path that cannot
  /// be opened throws std::runtime_error "Clustering3DParam: parameter file not found: " + path,
  /// one that is not a regular file "Clustering3DParam: parameter file is not a regular file: " +
  /// path, and a missing key (looked up in print order, except that the three mergeBuckSize keys
  /// come before the three resolveBuckSize keys) the reader's "VariableReader: key not found: ".
  /// Nothing is changed unless every key is found.
  void _readFromFile(std::string const& path);

  /// One INFO line "TimsClustering3D parameters: parallel: 1, seed: 1, ..." with all 57 values
  /// in print order (bools as 1 or 0, numbers in the default notation of six significant
  /// digits); nothing when the logger is not enabled for INFO.
  void print(logging::Logger& logger) const;

  /// What the node parameter of that tuning key (without the "C3D" prefix) does, for the help;
  /// empty for a key that is no node parameter.
  static char const* descriptionOf(char const* key);

  /// Calls visit(key, field, isNodeParameter) for the 57 values in print order.
  template <class Self, class Visit>
  static void visit(Self& s, Visit&& v) {
    v("parallel", s.parallel, true);
    v("seed", s.seed, false);
    v("numGenerations", s.numGenerations, true);
    v("iterationsMultiplier", s.iterationsMultiplier, true);
    v("samplingFactor", s.samplingFactor, true);
    v("samplingFactorMultiplier", s.samplingFactorMultiplier, false);
    v("minQuality", s.minQuality, true);
    v("minSumg", s.minSumg, true);
    v("sumgyPow", s.sumgyPow, true);
    v("initRtSd", s.initRtSd, true);
    v("initMobSd", s.initMobSd, true);
    v("initMzSd", s.initMzSd, true);
    v("minRtSd", s.minRtSd, true);
    v("minMobSd", s.minMobSd, true);
    v("minMzSd", s.minMzSd, true);
    v("maxMzSd", s.maxMzSd, true);
    v("convergeDelta", s.convergeDelta, true);
    v("initConflictScaleSd", s.initConflictScaleSd, true);
    v("conflictScaleSd", s.conflictScaleSd, true);
    v("scaleSd", s.scaleSd, true);
    v("scaleSdWide", s.scaleSdWide, true);
    v("qualityScale1", s.qualityScale1, true);
    v("qualityScale2", s.qualityScale2, true);
    v("qualityScaleMax", s.qualityScaleMax, true);
    v("useRtForQuality", s.useRtForQuality, true);
    v("aggregateScale1", s.aggregateScale1, true);
    v("aggregateScale2", s.aggregateScale2, true);
    v("maxDeltaFactor", s.maxDeltaFactor, true);
    v("buckSizeRt", s.buckSizeRt, false);
    v("buckSizeMob", s.buckSizeMob, false);
    v("buckSizeMz", s.buckSizeMz, false);
    v("resolveBuckSizeRt", s.resolveBuckSizeRt, false);
    v("resolveBuckSizeMob", s.resolveBuckSizeMob, false);
    v("resolveBuckSizeMz", s.resolveBuckSizeMz, false);
    v("mergeBuckSizeRt", s.mergeBuckSizeRt, false);
    v("mergeBuckSizeMob", s.mergeBuckSizeMob, false);
    v("mergeBuckSizeMz", s.mergeBuckSizeMz, false);
    v("allToOut", s.allToOut, false);
    v("doPlotting", s.doPlotting, false);
    v("plotSampling", s.plotSampling, false);
    v("plotRt0", s.plotRt0, false);
    v("plotRt1", s.plotRt1, false);
    v("plotMob0", s.plotMob0, false);
    v("plotMob1", s.plotMob1, false);
    v("plotMz0", s.plotMz0, false);
    v("plotMz1", s.plotMz1, false);
    v("plotJitterRt", s.plotJitterRt, false);
    v("plotJitterMob", s.plotJitterMob, false);
    v("plotJitterMz", s.plotJitterMz, false);
    v("doTraceRect", s.doTraceRect, false);
    v("traceId", s.traceId, false);
    v("traceRt0", s.traceRt0, false);
    v("traceRt1", s.traceRt1, false);
    v("traceMob0", s.traceMob0, false);
    v("traceMob1", s.traceMob1, false);
    v("traceMz0", s.traceMz0, false);
    v("traceMz1", s.traceMz1, false);
  }

private:
  /// The largest generation count and sampling factor: both multiply the iterations.
  static constexpr int kLargestCount = 10000;

  template <class T>
  static void _add(mavo::IParameterSet& definition, char const* key, T const& value) {
    std::shared_ptr<mavo::IConstraint const> bound;
    if constexpr (std::is_same_v<T, double>) bound = mavo::bounds::nonNegative();
    if constexpr (std::is_same_v<T, int>) bound = mavo::bounds::integer(0, kLargestCount);
    definition.addParameter(std::string(keyPrefix) + key, descriptionOf(key), value, false, std::move(bound));
  }

  template <class T>
  static void _set(mavo::IParameterSet const& parameters, char const* key, T& value) {
    value = parameters.getParameterValue<T>(std::string(keyPrefix) + key);
  }

  static void fromFile(VariableReader const& reader, char const* key, bool& value) { value = reader.getInt(key) != 0; }
  static void fromFile(VariableReader const& reader, char const* key, int& value) { value = reader.getInt(key); }
  static void fromFile(VariableReader const& reader, char const* key, double& value) { value = reader.getDouble(key); }
  static void fromFile(VariableReader const& reader, char const* key, float& value) {
    value = static_cast<float>(reader.getDouble(key));
  }
};

}  // namespace qarn::algorithm::timsclustering
