/*
 * Forwards each call to a VariableSettingsImpl, which does the reading and holds the values. Both
 * constructors create it and read the whole chain at once, so the settings are complete when
 * construction ends.
 */
#include "qdx2sql/variable_settings.hpp"

#include "qdx2sql/variable_settings_impl.hpp"

namespace qarn::io::qdx2sql {

VariableSettings::VariableSettings(std::shared_ptr<const VariableDescriptions> descriptions,
                                   std::shared_ptr<const AcquisitionKeyMap> keys,
                                   const QARN::io::QDX::SegmentPoolChain& chain)
    : impl_(std::make_unique<VariableSettingsImpl>(std::move(descriptions), std::move(keys))) {
  impl_->read(chain);
}

VariableSettings::VariableSettings(std::shared_ptr<const VariableDescriptions> descriptions,
                                   std::shared_ptr<const AcquisitionKeyMap> keys,
                                   const QARN::io::QDX::SpectrumPoolChain& chain)
    : impl_(std::make_unique<VariableSettingsImpl>(std::move(descriptions), std::move(keys))) {
  impl_->read(chain);
}

// Defined here, where VariableSettingsImpl is a complete type, because unique_ptr needs that to
// delete it.
VariableSettings::~VariableSettings() = default;

const VariableSettings::Settings& VariableSettings::getValues() const { return impl_->values(); }

boost::any VariableSettings::getValue(const std::string& permanentName) const {
  return impl_->getValue(permanentName);
}

// The Impl overload is not const; the call compiles because a const unique_ptr still gives access
// to a non-const object.
boost::any VariableSettings::getValue(const std::string& permanentName, std::int32_t acquisitionKeyId) const {
  return impl_->getValue(permanentName, acquisitionKeyId);
}

void VariableSettings::logAllSettings() const { impl_->logAllSettings(); }

void VariableSettings::resetOncePerProcessMessages() { VariableSettingsImpl::resetOncePerProcessMessages(); }

}  // namespace qarn::io::qdx2sql
