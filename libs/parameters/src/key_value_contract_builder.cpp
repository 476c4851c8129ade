/*
 * Collects parameters as key=value lines and, in parallel, as a map from key to the same value
 * text. Both grow over the builder's life, so a reused builder still holds the earlier entries.
 */
#include <parameters/key_value_contract_builder.hpp>

#include <parameters/key_value_contract_builder_impl.hpp>
#include <parameters/parameter.hpp>

namespace qarn::mavo {

KeyValueContractBuilder::KeyValueContractBuilder(bool onlySet, bool skipHidden)
    : impl(std::make_unique<KeyValueContractBuilderImpl>(onlySet, skipHidden)) {}

KeyValueContractBuilder::~KeyValueContractBuilder() = default;

void KeyValueContractBuilder::appendComment(std::string const&) {}

void KeyValueContractBuilder::appendParameter(std::string const& key, Parameter const& parameter,
                                              std::string const&) {
  if (impl->skipHidden && parameter.isHidden()) return;
  if (impl->onlySet && !parameter.isSet()) return;
  std::string valueText = KeyValueContractBuilderImpl::anyToString(parameter.getValue());
  impl->text << key << '=' << valueText << std::endl;
  // emplace keeps the first value of a repeated key, while the text above gets a line for each
  // call.
  impl->keyValueMap.emplace(key, valueText);
}

std::string KeyValueContractBuilder::toString() { return impl->text.str(); }

std::map<std::string, std::string> const& KeyValueContractBuilder::getKeyValueMap() const { return impl->keyValueMap; }

}  // namespace qarn::mavo
