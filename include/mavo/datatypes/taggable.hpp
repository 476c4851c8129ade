#pragma once

#include <mavo/datatypes/i_meta_data.hpp>

#include <boost/any.hpp>

#include <map>
#include <string>

namespace qarn::mavo {

/// Named values of any type attached to an item, ordered by name.
class Taggable : public virtual IMetaData {
public:
  Taggable() = default;
  Taggable(Taggable const&) = default;
  Taggable& operator=(Taggable const&) = default;
  Taggable(Taggable&&) = default;
  Taggable& operator=(Taggable&&) = default;

  /// Stores a copy of `value` under `name`, replacing a value stored there.
  void setTag(std::string const& name, boost::any const& value) override;
  /// The value under `name`; std::out_of_range "requested non-existing tag "name"." when absent.
  boost::any const& getTagAny(std::string const& name) const override;
  boost::any& getTagAny(std::string const& name);

  /// True when every tag name of `other` is present here (values are not compared).
  bool hasAtLeastTheTagsOf(Taggable const& other) const;
  /// Adds the tags of `other` whose names are absent here; present names keep their values.
  void mergeTags(Taggable const& other);
  /// One line per tag in name order: prefix, name, " -> ", the held type's run-time name.
  std::string tagListAsString(std::string const& prefix) const;

  virtual ~Taggable() = default;

private:
  std::map<std::string, boost::any> tags_;
};

}  // namespace qarn::mavo
