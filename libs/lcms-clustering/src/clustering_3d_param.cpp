#include <lcms-clustering/clustering_3d_param.hpp>

#include <lcms-clustering/detail/throw_functions.hpp>
#include <lcms-clustering/detail/variable_reader.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <cstring>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qarn::algorithm::timsclustering {

namespace {

struct KeyDescription {
  char const* key;
  char const* description;
};

// Retention times are in seconds, mobilities in 1/K0, m/z widths in m/z units.
constexpr KeyDescription keyDescriptions[] = {
    {"parallel", "run the cluster update, the point assignment and the output sorting of the 3D clustering as parallel "
                 "loops (0: serially on one thread)"},
    {"numGenerations", "number of seeding generations of the 3D clustering (below 1 no cluster is made)"},
    {"iterationsMultiplier",
     "scales the update iterations of every seeding generation (15, 14, 12, 11, then 8 per generation)"},
    {"samplingFactor", "sampling step of the last seeding generation: about one point in this many becomes a seed"},
    {"minQuality", "least quality of a cluster aggregate to be kept"},
    {"minSumg", "least summed weight of a cluster aggregate to be kept"},
    {"sumgyPow", "exponent on a cluster's summed weighted intensity in the scale that ranks clusters"},
    {"initRtSd", "retention-time standard deviation of a new seed cluster, in seconds"},
    {"initMobSd", "mobility standard deviation of a new seed cluster, in 1/K0"},
    {"initMzSd", "m/z standard deviation of a new seed cluster, in m/z units"},
    {"minRtSd", "least retention-time standard deviation of an updated cluster, in seconds"},
    {"minMobSd", "least mobility standard deviation of an updated cluster, in 1/K0"},
    {"minMzSd", "least m/z standard deviation of an updated cluster, in m/z units"},
    {"maxMzSd", "largest m/z standard deviation of an updated cluster, in m/z units"},
    {"convergeDelta", "a cluster has converged when its mean moved by at most this many standard deviations and no "
                      "standard deviation changed by more than the factor 1 + this"},
    {"initConflictScaleSd", "window, in standard deviations, of the conflict resolution after seeding"},
    {"conflictScaleSd", "window, in standard deviations, of the conflict resolution after every update iteration"},
    {"scaleSd", "half-width, in standard deviations, of the window in which a cluster update collects points"},
    {"scaleSdWide", "half-width, in standard deviations, of the wider window in which a converged cluster marks its "
                    "points and points are assigned to aggregates"},
    {"qualityScale1", "the quality window of an aggregate is min(C3DqualityScaleMax, C3DqualityScale2 / summed weight "
                      "+ C3DqualityScale1) standard deviations wide on each side"},
    {"qualityScale2", "part of the quality window that shrinks with the summed weight (see C3DqualityScale1)"},
    {"qualityScaleMax", "largest half-width of the quality window, in standard deviations (see C3DqualityScale1)"},
    {"useRtForQuality", "let the two retention-time halves of an aggregate take part in its quality measure"},
    {"aggregateScale1", "half-width, in standard deviations, of an aggregate's box"},
    {"aggregateScale2", "the merge tolerance of an aggregate is its standard deviation x min(C3DmaxDeltaFactor, "
                        "C3DaggregateScale2 / summed weight) in each dimension"},
    {"maxDeltaFactor", "largest merge tolerance of an aggregate, in standard deviations (see C3DaggregateScale2)"},
    {"paramFile", "tuning file of the 3D clustering (all its 57 values as key=value lines); when given, it overrides "
                  "the other C3D keys; empty: none"},
};

}  // namespace

char const* Clustering3DParam::descriptionOf(char const* key) {
  for (KeyDescription const& entry : keyDescriptions)
    if (std::strcmp(entry.key, key) == 0) return entry.description;
  return "";
}

void Clustering3DParam::getDef(mavo::IParameterSet& definition) {
  Clustering3DParam const defaults;
  visit(defaults, [&](char const* key, auto const& value, bool node) {
    if (node) _add(definition, key, value);
  });
  _add(definition, paramFileKey, std::string());
}

void Clustering3DParam::set(mavo::IParameterSet const& parameters) {
  visit(*this, [&](char const* key, auto& value, bool node) {
    if (node) _set(parameters, key, value);
  });
  std::string const file = parameters.getParameterValue<std::string>(std::string(keyPrefix) + paramFileKey);
  if (!file.empty()) _readFromFile(file);
  scaleSdWideSquared = scaleSdWide * scaleSdWide;
}

void Clustering3DParam::_readFromFile(std::string const& path) {
  VariableReader const reader(path);
  if (reader.notRegularFile) throwRuntime("Clustering3DParam: parameter file is not a regular file: " + path);
  if (!reader.fileRead) throwRuntime("Clustering3DParam: parameter file not found: " + path);
  Clustering3DParam read = *this;
  std::vector<std::pair<char const*, double*>> resolveKeys;
  visit(read, [&](char const* key, auto& value, bool) {
    using T = std::remove_reference_t<decltype(value)>;
    if constexpr (std::is_same_v<T, double>) {
      if (std::strncmp(key, "resolveBuckSize", 15) == 0) {
        resolveKeys.emplace_back(key, &value);
        return;
      }
    }
    fromFile(reader, key, value);
    if (std::strcmp(key, "mergeBuckSizeMz") == 0)
      for (auto const& [k, v] : resolveKeys) fromFile(reader, k, *v);
  });
  *this = read;
}

void Clustering3DParam::print(logging::Logger& logger) const {
  if (!logger.isEnabled(logging::Level::INFO)) return;
  std::ostringstream os;
  os << "TimsClustering3D parameters: ";
  bool first = true;
  visit(*this, [&](char const* key, auto const& value, bool) {
    os << (first ? "" : ", ") << key << ": " << value;
    first = false;
  });
  logging::LoggerStream(logger, logging::Level::INFO) << os.str();
}

}  // namespace qarn::algorithm::timsclustering
