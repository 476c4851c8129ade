#pragma once

#include "qdx2sql/variable_settings.hpp"

#include <qarn/logging/logger.hpp>

#include <optional>

namespace qarn::io::qdx2sql {

/// What VariableSettings does: reads the entries of the pools, keeps those whose kind fits the
/// declared type, and warns (once per process) about the others.
class VariableSettingsImpl {
 public:
  VariableSettingsImpl(std::shared_ptr<const VariableDescriptions> descriptions,
                       std::shared_ptr<const AcquisitionKeyMap> keys);

  void read(const QARN::io::QDX::SegmentPoolChain& chain);
  void read(const QARN::io::QDX::SpectrumPoolChain& chain);

  const VariableSettings::Settings& values() const { return settings_; }
  boost::any getValue(const std::string& permanentName) const;
  boost::any getValue(const std::string& permanentName, std::int32_t acquisitionKeyId);
  void logAllSettings() const;

  static void resetOncePerProcessMessages();

 private:
  template <class Block>
  void handleOptional(const std::shared_ptr<Block>& block);
  template <class Block>
  void traversePool(const std::vector<std::shared_ptr<Block>>& blocks);
  template <class Header>
  void handleBlock(const QARN::io::QDX::VarTabValueBlock<Header>& block);
  template <class Header>
  void handleBlock(const QARN::io::QDX::VarTabStringBlock<Header>& block);
  template <class Header, class T>
  void handleBlock(const QARN::io::QDX::TypedVarTabValueBlock<Header, T>& block);

  /// The declared variable of a file index whose type is `accepted`; nothing (and the mismatch
  /// warning when it is declared with another type) otherwise.
  const VariableInfo* accepted(std::uint16_t fileIndex, VariableType a, std::optional<VariableType> b = {});
  void store(const VariableInfo& info, boost::any value);
  void typeMismatchWarning(const std::string& permanentName);
  void readingDone();

  /// Written to by the const logAllSettings as well.
  mutable logging::Logger logger_;
  std::shared_ptr<const VariableDescriptions> descriptions_;
  std::shared_ptr<const AcquisitionKeyMap> keys_;
  std::int32_t currentKey_ = -1;
  VariableSettings::Settings settings_;
};

}  // namespace qarn::io::qdx2sql
