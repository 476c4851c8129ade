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
