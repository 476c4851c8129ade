#pragma once

#include <mavo/datatypes/i_meta_data.hpp>

#include <boost/any.hpp>

#include <map>
#include <memory>
#include <string>

namespace qarn::mavo {

/// Named values of any type attached to an item, ordered by name.
///
/// Copies share one table of tags until one of them changes its tags, which then takes a copy of
/// its own: an item is copied at every step through the flow graph, and a copy must not
/// allocate a table, its names and its values each time. Several threads may read or copy
/// copies of one item at once; a change is made by the thread that owns that copy.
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
  /// The same for changing the value in place: this object stops sharing its tags first. The
  /// reference holds until the object is copied or its tags change.
  boost::any& getTagAny(std::string const& name);

  /// True when every tag name of `other` is present here (values are not compared).
  bool hasAtLeastTheTagsOf(Taggable const& other) const;
  /// Adds the tags of `other` whose names are absent here; present names keep their values.
  void mergeTags(Taggable const& other);
  /// One line per tag in name order: prefix, name, " -> ", the held type's run-time name.
  std::string tagListAsString(std::string const& prefix) const;

  virtual ~Taggable() = default;

private:
  using TagMap = std::map<std::string, boost::any>;

  /// The tags to change: a table of this object's own, copied from the shared one if need be.
  TagMap& ownTags();

  std::shared_ptr<TagMap> tags_;  // null while there are no tags; shared between copies
};

}  // namespace qarn::mavo
