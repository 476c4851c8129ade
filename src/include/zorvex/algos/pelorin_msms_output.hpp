#pragma once

#include <zorvex/zorvex_compound.hpp>

#include <mavo/datatypes/i_meta_data.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/parameters/i_parameterset.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <cstdint>
#include <set>
#include <string>

namespace qarn::zvx {

/// Body of the sink "MsmsPelorinOutput", the result-service MS/MS sink of the top-level workflow.
/// It declares the sink's parameters and its event so that the top level can map, set and hide
/// them, and its node's done signal feeds the three-sink limiter. No result service is part of
/// this build: the command line switches the sink off, and an enabled sink hands nothing on.
class PelorinMsmsOutput {
public:
  using input_typelist = boost::mpl::vector<ZorvexCompound>;

  PelorinMsmsOutput();

  /// "enable" (bool, true, required), "taskId" (text, required), "chunkSize" (int, 100, 1 to the
  /// largest int), "fillStrategy" (text, "topN") and "fillNonDeconvolutedValue" (double, 150.0).
  static void getParameterDefinition(qarn::mavo::IParameterSet& definition);
  /// "OutputMsmsError".
  static void getEventList(std::set<std::string>& events);
  /// Reads the five parameters; enabled with an empty task identifier throws
  /// std::runtime_error "Can not accept empty taskId!"; a task identifier that is not UTF-8 fails
  /// with the decoder's exception.
  void setParameters(qarn::mavo::IParameterSet const& parameters);
  /// Nothing is handed on.
  void consume(ZorvexCompound const& compound, qarn::mavo::IMetaData const& meta);

  bool isEnabled() const { return enable_; }
  std::wstring const& getTaskId() const { return taskId_; }

  /// The callback of the current item (not owned; set by the sink node around each call).
  qarn::mavo::IAlgorithmCallback* callback = nullptr;

private:
  qarn::logging::Logger logger_;
  bool enable_ = false;
  std::wstring taskId_;
  std::uint64_t chunkSize_ = 100;
  std::string fillStrategy_;
  double fillNonDeconvolutedValue_ = 150.0;
};

}  // namespace qarn::zvx
