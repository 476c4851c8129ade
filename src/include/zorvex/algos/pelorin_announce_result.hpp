#pragma once

#include <pelorin/i_lcms_result_service.hpp>

#include <ioutils/ms_input_info.hpp>
#include <mavo/datatypes/i_meta_data.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/parameters/i_parameterset.hpp>
#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <memory>
#include <set>
#include <string>

namespace qarn::zvx {

/// Body of the serial sink "AnnouncePelorinOutput" of result-service mode: announces the result of
/// the run's task to the result service once per analysis, as soon as the analysis description
/// has been numbered. Any failure (no service available, a failing call) ends the item with the
/// event "AnnounceResultError" carrying the failure's message.
class AnnounceResultOutput {
public:
  using input_typelist = boost::mpl::vector<qarn::io::mavo::MsInputInfo>;

  AnnounceResultOutput();

  /// "taskId" (text, required).
  static void getParameterDefinition(qarn::mavo::IParameterSet& definition);
  /// "AnnounceResultError".
  static void getEventList(std::set<std::string>& events);
  /// An empty task id throws "Can not accept empty taskId!"; it must be UTF-8.
  void setParameters(qarn::mavo::IParameterSet const& parameters);

  void consume(qarn::io::mavo::MsInputInfo const& info, qarn::mavo::IMetaData const& meta);

  std::wstring const& getTaskId() const { return taskId_; }

  /// The callback of the current item (not owned; set by the sink node around each call).
  qarn::mavo::IAlgorithmCallback* callback = nullptr;

private:
  qarn::logging::Logger logger_;
  std::wstring taskId_;
  std::shared_ptr<qarn::pelorin::processing::medivar::zvx::ILcmsResultService> service_;
};

}  // namespace qarn::zvx
