#pragma once

#include <parameters/i_contract_builder.hpp>

#include <map>
#include <memory>
#include <string>

namespace qarn::mavo {

class KeyValueContractBuilderImpl;

/// Flattens a parameter tree into "key=value" lines and a key-to-value-text map. Values use the
/// builder's own notation: square-bracketed lists and numbers with six decimals.
class KeyValueContractBuilder final : public IContractBuilder {
public:
  /// `onlySet`: skip parameters never given a value; `skipHidden`: skip hidden parameters.
  KeyValueContractBuilder(bool onlySet, bool skipHidden);
  KeyValueContractBuilder(KeyValueContractBuilder const&) = delete;
  KeyValueContractBuilder& operator=(KeyValueContractBuilder const&) = delete;
  ~KeyValueContractBuilder();

  void appendComment(std::string const& text) override;
  void appendParameter(std::string const& key, Parameter const& parameter,
                       std::string const& dependentConstraints) override;
  std::string toString() override;

  /// Dotted key to value text; a key given twice keeps its first text.
  std::map<std::string, std::string> const& getKeyValueMap() const;

private:
  std::unique_ptr<KeyValueContractBuilderImpl> impl;
};

}  // namespace qarn::mavo
