#pragma once

#include <boost/any.hpp>

#include <string>

namespace qarn::mavo {

/// The view of an item's tags that node bodies receive. Objects are never deleted through it.
class IMetaData {
public:
  virtual void setTag(std::string const& name, boost::any const& value) = 0;
  virtual boost::any const& getTagAny(std::string const& name) const = 0;

protected:
  IMetaData() = default;
  IMetaData(IMetaData const&) = default;
  IMetaData& operator=(IMetaData const&) = default;
  ~IMetaData() = default;
};

}  // namespace qarn::mavo
