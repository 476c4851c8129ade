#pragma once

#include "qdx2sql/qdxlib/condition_pools.hpp"
#include "qdx2sql/variable_descriptions.hpp"

#include <qdx2sql/acquisition_key.hpp>

#include <boost/any.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace qarn::io::qdx2sql {

class VariableSettingsImpl;

/// The variable values of one segment or spectrum condition, read from its pool chain and checked
/// against the declared types: a multimap from permanent name to (acquisition key id, value),
/// -1 for values bound to no key. The value is a boost::any holding int32, double, std::string,
/// or a vector of one of them, by the variable's type.
class VariableSettings {
 public:
  using Settings = std::multimap<std::string, std::pair<std::int32_t, boost::any>>;

  /// A segment condition's values; a value of an extended table is bound to the id the key map
  /// gives its table's acquisition key (a table whose key is absent or mapped to -1 is skipped).
  VariableSettings(std::shared_ptr<const VariableDescriptions> descriptions,
                   std::shared_ptr<const AcquisitionKeyMap> keys, const QARN::io::QDX::SegmentPoolChain& chain);
  /// A spectrum condition's values (never bound to a key); its calibration and MS/MS parameters
  /// are not variables.
  VariableSettings(std::shared_ptr<const VariableDescriptions> descriptions,
                   std::shared_ptr<const AcquisitionKeyMap> keys, const QARN::io::QDX::SpectrumPoolChain& chain);
  ~VariableSettings();
  VariableSettings(const VariableSettings&) = delete;
  VariableSettings& operator=(const VariableSettings&) = delete;

  const Settings& getValues() const;
  /// The last value of the name bound to no key, or an empty value. Throws std::runtime_error
  /// "Variable unexpectedly set for a specific AK." when any value of the name is bound to a key.
  boost::any getValue(const std::string& permanentName) const;
  /// The first value of the name bound to the key id, or an empty value.
  boost::any getValue(const std::string& permanentName, std::int32_t acquisitionKeyId) const;
  /// One TRACE line per setting.
  void logAllSettings() const;

  /// For tests: lets the messages written once per process be written again.
  static void resetOncePerProcessMessages();

 private:
  std::unique_ptr<VariableSettingsImpl> impl_;
};

}  // namespace qarn::io::qdx2sql
