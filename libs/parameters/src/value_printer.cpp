/*
 * Turns parameter values into text: valueToString sets up a stream and hands the boost::any to the
 * overload of fillStringStream that picks a branch by the stored type. Lists end up in
 * writeBracketList, except lists of strings, which have their own layout. A floating-point number
 * in a list gets six digits after the point, while a single one follows the stream's own format.
 */
#include <parameters/value_printer.hpp>

#include <charconv>
#include <locale>
#include <sstream>

namespace qarn::mavo {
namespace {

// "%f": fixed notation, six digits after the point, independent of the global locale.
void writeFixed6(std::ostream& out, double v) {
  // The largest double has 309 digits before the point; with sign, point and six decimals that
  // makes 317 characters, so 400 hold any value.
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  // to_chars adds no terminating zero, so the length comes from res.ptr.
  out.write(buf, res.ptr - buf);
}

// Puts blanks around the comma: the longs 1 and 2 give [1 , 2], an empty list gives [].
template <class T, class Write>
void writeBracketList(std::ostream& out, std::vector<T> const& list, Write write) {
  out << '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out << " , ";
    write(list[i]);
  }
  out << ']';
}

}  // namespace

void fillStringStream(std::ostream& out, std::vector<long> const& list) {
  writeBracketList(out, list, [&](long v) { out << std::to_string(v); });
}

void fillStringStream(std::ostream& out, std::vector<unsigned long> const& list) {
  writeBracketList(out, list, [&](unsigned long v) { out << std::to_string(v); });
}

void fillStringStream(std::ostream& out, std::vector<float> const& list) {
  writeBracketList(out, list, [&](float v) { writeFixed6(out, static_cast<double>(v)); });
}

void fillStringStream(std::ostream& out, std::vector<double> const& list) {
  writeBracketList(out, list, [&](double v) { writeFixed6(out, v); });
}

void fillStringStream(std::ostream& out, std::vector<std::string> const& list) {
  out << "[\"";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out << "\",\"";
    out << list[i];
  }
  out << "\"]";
}

// The type must match exactly, without conversion: a single long, a list of lists or an empty any
// ends as "unprintable type". A bool gives true or false, but 1 or 0 within a list.
void fillStringStream(std::ostream& out, boost::any const& value) {
  std::type_info const& t = value.type();
  if (t == typeid(bool)) {
    out << (boost::any_cast<bool>(value) ? "true" : "false");
  } else if (t == typeid(double)) {
    out << boost::any_cast<double>(value);
  } else if (t == typeid(float)) {
    out << static_cast<double>(boost::any_cast<float>(value));
  } else if (t == typeid(int)) {
    out << std::to_string(boost::any_cast<int>(value));
  } else if (t == typeid(unsigned long)) {
    out << std::to_string(boost::any_cast<unsigned long>(value));
  } else if (t == typeid(std::string)) {
    out << '"' << boost::any_cast<std::string const&>(value) << '"';
  } else if (t == typeid(std::vector<bool>)) {
    writeBracketList(out, boost::any_cast<std::vector<bool> const&>(value), [&](bool v) { out << (v ? '1' : '0'); });
  } else if (t == typeid(std::vector<int>)) {
    writeBracketList(out, boost::any_cast<std::vector<int> const&>(value), [&](int v) { out << std::to_string(v); });
  } else if (t == typeid(std::vector<long>)) {
    fillStringStream(out, boost::any_cast<std::vector<long> const&>(value));
  } else if (t == typeid(std::vector<float>)) {
    fillStringStream(out, boost::any_cast<std::vector<float> const&>(value));
  } else if (t == typeid(std::vector<double>)) {
    fillStringStream(out, boost::any_cast<std::vector<double> const&>(value));
  } else if (t == typeid(std::vector<unsigned long>)) {
    fillStringStream(out, boost::any_cast<std::vector<unsigned long> const&>(value));
  } else if (t == typeid(std::vector<std::string>)) {
    fillStringStream(out, boost::any_cast<std::vector<std::string> const&>(value));
  } else {
    out << "unprintable type";
  }
}

std::string valueToString(boost::any const& value) {
  std::ostringstream out;
  // The classic locale keeps the point as decimal mark and groups no digits, whatever the global
  // locale is.
  out.imbue(std::locale::classic());
  fillStringStream(out, value);
  return out.str();
}

}  // namespace qarn::mavo
