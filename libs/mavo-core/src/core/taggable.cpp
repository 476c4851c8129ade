#include <mavo/datatypes/taggable.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>
#include <typeinfo>

namespace qarn::mavo {

namespace {

[[noreturn]] void throwMissingTag(std::string const& name) {
  QARN_THROW(std::out_of_range("requested non-existing tag \"" + name + "\"."));
}

}  // namespace

void Taggable::setTag(std::string const& name, boost::any const& value) { tags_[name] = value; }

boost::any const& Taggable::getTagAny(std::string const& name) const {
  auto it = tags_.find(name);
  if (it == tags_.end()) throwMissingTag(name);
  return it->second;
}

boost::any& Taggable::getTagAny(std::string const& name) {
  auto it = tags_.find(name);
  if (it == tags_.end()) throwMissingTag(name);
  return it->second;
}

bool Taggable::hasAtLeastTheTagsOf(Taggable const& other) const {
  for (auto const& [name, value] : other.tags_) {
    if (tags_.find(name) == tags_.end()) return false;
  }
  return true;
}

void Taggable::mergeTags(Taggable const& other) {
  if (&other == this) return;
  for (auto const& [name, value] : other.tags_) tags_.try_emplace(name, value);
}

std::string Taggable::tagListAsString(std::string const& prefix) const {
  std::string text;
  for (auto const& [name, value] : tags_) {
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
