#include <mavo/datatypes/taggable.hpp>

#include <qarn/diag/throw.hpp>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <typeinfo>

namespace qarn::mavo {

namespace {

[[noreturn]] void throwMissingTag(std::string const& name) {
  QARN_THROW(std::out_of_range("requested non-existing tag \"" + name + "\"."));
}

}  // namespace

Taggable::TagMap& Taggable::ownTags() {
  if (!tags_) {
    tags_ = std::make_shared<TagMap>();
  } else if (tags_.use_count() != 1) {
    tags_ = std::make_shared<TagMap>(*tags_);
  } else {
    // The copies that shared the table are gone; what they read of it happened before their
    // release of it, which this fence orders before the change.
    std::atomic_thread_fence(std::memory_order_acquire);
  }
  return *tags_;
}

void Taggable::setTag(std::string const& name, boost::any const& value) { ownTags()[name] = value; }

boost::any const& Taggable::getTagAny(std::string const& name) const {
  if (tags_) {
    auto it = tags_->find(name);
    if (it != tags_->end()) return it->second;
  }
  throwMissingTag(name);
}

boost::any& Taggable::getTagAny(std::string const& name) {
  if (tags_ && tags_->find(name) != tags_->end()) return ownTags().find(name)->second;
  throwMissingTag(name);
}

bool Taggable::hasAtLeastTheTagsOf(Taggable const& other) const {
  if (!other.tags_ || other.tags_ == tags_) return true;
  for (auto const& [name, value] : *other.tags_) {
    if (!tags_ || tags_->find(name) == tags_->end()) return false;
  }
  return true;
}

void Taggable::mergeTags(Taggable const& other) {
  if (&other == this || !other.tags_ || other.tags_ == tags_) return;
  if (!tags_ || tags_->empty()) {
    tags_ = other.tags_;  // nothing of ours to keep: share the other's table
    return;
  }
  if (hasAtLeastTheTagsOf(other)) return;  // nothing to add: keep sharing
  TagMap& own = ownTags();
  for (auto const& [name, value] : *other.tags_) own.try_emplace(name, value);
}

std::string Taggable::tagListAsString(std::string const& prefix) const {
  std::string text;
  if (!tags_) return text;
  for (auto const& [name, value] : *tags_) {
    char const* typeName = value.type().name();
    if (*typeName == '*') ++typeName;
    text += prefix;
    text += name;
    text += " -> ";
    text += typeName;
    text += '\n';
  }
  return text;
}

}  // namespace qarn::mavo
