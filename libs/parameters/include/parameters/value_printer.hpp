#pragma once

#include <boost/any.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace qarn::mavo {

/// Appends the diagnostic text of a type-erased value: scalars with the stream's current
/// formatting, lists in brackets, "unprintable type" for anything else and for an empty value.
void fillStringStream(std::ostream& out, boost::any const& value);

void fillStringStream(std::ostream& out, std::vector<long> const& list);
void fillStringStream(std::ostream& out, std::vector<unsigned long> const& list);
void fillStringStream(std::ostream& out, std::vector<float> const& list);
void fillStringStream(std::ostream& out, std::vector<double> const& list);
void fillStringStream(std::ostream& out, std::vector<std::string> const& list);

/// The text of `value` as `fillStringStream` writes it on a fresh stream.
std::string valueToString(boost::any const& value);

}  // namespace qarn::mavo
