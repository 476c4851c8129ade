#pragma once

#include <parameters/constraint.hpp>
#include <parameters/parameter_error_info.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/any.hpp>
#include <boost/exception/info.hpp>

#include <memory>
#include <string>

namespace qarn::mavo {

/// What node bodies see of the parameter tree: declaring parameters and reading values.
class IParameterSet {
public:
  virtual ~IParameterSet() = default;

  virtual void addParameter(std::string const& name, std::string const& description, boost::any defaultValue,
                            bool required, std::shared_ptr<IConstraint const> constraint) = 0;

  /// Declares a parameter without constraint.
  void addParameter(std::string const& name, std::string const& description, boost::any defaultValue, bool required) {
    addParameter(name, description, std::move(defaultValue), required, nullptr);
  }

  virtual boost::any const& getParameterValueAny(std::string const& key) = 0;
  virtual boost::any const& getParameterValueAny(std::string const& key) const = 0;

  virtual std::string toString() const = 0;

  /// Typed read of the value under `key`. The value must hold exactly a T; otherwise a
  /// boost::bad_any_cast carrying the key and this set's listing is thrown.
  template <class T>
  T getParameterValue(std::string const& key) const {
    boost::any const& v = getParameterValueAny(key);
    if (T const* p = boost::any_cast<T>(&v)) return *p;
    QARN_THROW(boost::enable_error_info(boost::bad_any_cast())
               << errinfo_parameter_key(key) << errinfo_parameterset_info(toString()));
  }

  template <class T>
  T getParameterValue(std::string const& key) {
    boost::any const& v = getParameterValueAny(key);
    if (T const* p = boost::any_cast<T>(&v)) return *p;
    QARN_THROW(boost::enable_error_info(boost::bad_any_cast())
               << errinfo_parameter_key(key) << errinfo_parameterset_info(toString()));
  }
};

}  // namespace qarn::mavo
