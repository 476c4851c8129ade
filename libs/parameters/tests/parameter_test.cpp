/*
 * Checks how a named parameter guards its value: the name is validated on construction, a value
 * must have the type of the default and meet the constraint, and a refused value leaves the
 * earlier state in place. Constraints are also called directly, because the parameter's own type
 * check would otherwise hide their behaviour for values of another type. The remaining tests pin
 * exact texts, from error messages and constraint descriptions to the printed form of a whole
 * parameter, so a change in spacing or number format fails here.
 */
#include <parameters/parameter.hpp>
#include <parameters/parameter_exception.hpp>
#include <parameters/range_constraint.hpp>
#include <parameters/specification_exception.hpp>
#include <parameters/value_printer.hpp>
#include <parameters/values_constraint.hpp>
#include <parameters/vector_of_values_constraint.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qarn::mavo;

namespace {

// Reads the text through the std::exception base, as a general catch handler would. For parameter
// errors this is the longer form, parameter text and message joined by " -- ", while getMessage()
// gives the message alone.
std::string what(std::exception const& e) { return e.what(); }

}  // namespace

TEST(ParameterName, AcceptsLettersDigitsAndThreeMarks) {
  // The accepted marks are '-', '_' and '^'. The empty name passes too, since it has no character
  // that could be refused.
  for (std::string name : {"massTolerance", "x-y", "x_y", "x^2", "", "A9"}) {
    EXPECT_NO_THROW(Parameter(name, "d", boost::any(1), false, nullptr)) << name;
  }
}

TEST(ParameterName, RejectsWithTheOffendingCode) {
  struct Case {
    std::string name;
    std::string message;
  };
  // The number in the message is the decimal code of the first refused character, taken as a plain
  // char. The byte 0xC3 is 195, which reads as 195 - 256 = -61 where char is signed, so this
  // expectation depends on a signed char.
  std::vector<Case> cases = {
      {"a b", "Parameter name cannot begin with a space."},
      {" a", "Parameter name cannot begin with a space."},
      {"a.b", "Parameter contains character '46' which is neither alphanumeric nor a space."},
      {"a\tb", "Parameter contains character '9' which is neither alphanumeric nor a space."},
      {"caf\xC3\xA9", "Parameter contains character '-61' which is neither alphanumeric nor a space."},
      {"x=1", "Parameter contains character '61' which is neither alphanumeric nor a space."},
  };
  for (auto const& c : cases) {
    try {
      Parameter p(c.name, "d", boost::any(1), false, nullptr);
      ADD_FAILURE() << "accepted " << c.name;
    } catch (SpecificationException const& e) {
      EXPECT_EQ(e.getMessage(), c.message) << c.name;
      EXPECT_EQ(what(e), e.getParameterText() + " -- " + c.message);
    }
  }
}

// The stored type must match exactly and no conversion is tried: for a double parameter both the
// int 1 and the float 1.0f are refused.
TEST(ParameterSetValue, RequiresTheExactTypeAndKeepsTheOldStateOnFailure) {
  Parameter p("tol", "tolerance", boost::any(0.5), false, nullptr);
  EXPECT_THROW(p.setValue(boost::any(1)), std::runtime_error);
  EXPECT_THROW(p.setValue(boost::any(1.0f)), std::runtime_error);
  EXPECT_THROW(p.setValue(boost::any()), std::runtime_error);
  // Three refused calls came before this, so the default must still be there and the parameter
  // must still count as not set.
  EXPECT_EQ(boost::any_cast<double>(p.getValue()), 0.5);
  EXPECT_FALSE(p.isSet());
  // This block and the next compare only the texts. That the calls throw at all is established by
  // the EXPECT_THROW lines above, so no failure branch is needed here.
  try {
    p.setValue(boost::any(1));
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "Parameter::setValue: types don't match for argument 'tol'");
  }
  try {
    p.setValue(boost::any());
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "Parameter::setValue: argument 'tol' is an empty boost::any!");
  }
  // The new value equals the default, yet isSet() becomes true: it records that a call succeeded,
  // not that the value changed.
  p.setValue(boost::any(0.5));
  EXPECT_TRUE(p.isSet());
}

TEST(ParameterSetValue, StringLiteralDoesNotSetAStringAndEmptyDefaultCanNeverBeSet) {
  Parameter s("s", "d", boost::any(std::string("x")), false, nullptr);
  // boost::any does not store a string literal as std::string, so callers must build the
  // std::string themselves.
  EXPECT_THROW(s.setValue(boost::any("y")), std::runtime_error);
  // An empty default has no value type, so there is nothing a later value could match.
  Parameter v("v", "d", boost::any(), false, nullptr);
  EXPECT_THROW(v.setValue(boost::any(1)), std::runtime_error);
}

TEST(ParameterConstraint, RangeRejectsDefaultAndValues) {
  // One constraint object serves several parameters below, which is why it is held by a shared
  // pointer.
  auto range = std::make_shared<RangeConstraint<double>>(0.0, 1.0);
  try {
    // The constraint is applied to the default as well, so a parameter can't even be created with
    // a value outside its range.
    Parameter p("p", "prob", boost::any(2.0), false, range);
    ADD_FAILURE();
  } catch (ParameterException const& e) {
    EXPECT_EQ(e.getMessage(), "Value '2' does not meet constraint: in [0,1] (double)");
    EXPECT_EQ(what(e), e.getParameterText() + " -- Value '2' does not meet constraint: in [0,1] (double)");
  }
  Parameter p("p", "prob", boost::any(0.0), false, range);
  // Both bounds belong to the range. 1.0 must stay the last accepted value, because the check
  // after the rejected ones expects to find it.
  for (double ok : {0.0, 0.25, 1.0}) EXPECT_NO_THROW(p.setValue(boost::any(ok)));
  // NaN compares false with every number, so the range check has to ask whether a value lies
  // inside; asking whether it lies below or above would let NaN through.
  for (double bad : {-1e-9, 1.5, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_THROW(p.setValue(boost::any(bad)), ParameterException);
  }
  EXPECT_EQ(boost::any_cast<double>(p.getValue()), 1.0);
  // A value of another type than the constraint's reaches the constraint only at construction.
  EXPECT_THROW(Parameter("q", "d", boost::any(1), false, range), boost::bad_any_cast);
}

TEST(ParameterConstraint, Descriptions) {
  EXPECT_EQ(RangeConstraint<int>(1, 5).description(), "in [1,5] (int)");
  // Bounds are written with six significant digits, so 0.1234567 appears as 0.123457 and a whole
  // number such as 2 has no decimal point.
  EXPECT_EQ(RangeConstraint<double>(0.1234567, 2).description(), "in [0.123457,2] (double)");
  // With no values the whole description is empty, without brackets or type name.
  EXPECT_EQ(ValuesConstraint<std::string>({}).description(), "");
  std::string values = ValuesConstraint<std::string>({"a", "b"}).description();
  EXPECT_EQ(values.substr(0, 8), "[a,b] (s");  // readable name of the string type follows
  EXPECT_EQ(values.back(), ')');
}

TEST(ParameterConstraint, ValueListsAndRanges) {
  ValuesConstraint<std::string> none({});
  // An empty list accepts nothing, not even the empty string.
  EXPECT_FALSE(none.check(boost::any(std::string(""))));
  ValuesConstraint<std::string> ab({"a", "b"});
  EXPECT_TRUE(ab.check(boost::any(std::string("b"))));
  EXPECT_FALSE(ab.check(boost::any(std::string("B"))));
  // A value of the wrong type makes check() throw; it does not return false. Callers must
  // therefore make sure of the type first.
  EXPECT_THROW(ab.check(boost::any(1)), boost::bad_any_cast);

  VectorOfValuesConstraint<std::string> vab({"a", "b"});
  // Each element must be in the list, so an empty vector passes because it has no element that
  // could fail. Repeated elements are fine.
  EXPECT_TRUE(vab.check(boost::any(std::vector<std::string>{})));
  EXPECT_TRUE(vab.check(boost::any(std::vector<std::string>{"a", "b", "a"})));
  EXPECT_FALSE(vab.check(boost::any(std::vector<std::string>{"a", "c"})));
  EXPECT_THROW(vab.check(boost::any(std::string("a"))), boost::bad_any_cast);

  // The bounds are not swapped into order. No v satisfies 5 <= v <= 1, so even 3, which lies
  // between the two numbers, is refused.
  RangeConstraint<int> inverted(5, 1);
  for (int v : {0, 1, 3, 5, 6}) EXPECT_FALSE(inverted.check(boost::any(v)));
}

TEST(ValuePrinter, TextsOfTheKnownTypes) {
  // Single values and list elements are formatted differently: 0.1f gives 0.1 but 0.5 inside a
  // list gives 0.500000, and true becomes 1 inside a list. Number lists are joined by " , " and
  // string lists by a bare comma. An empty string list prints as [""], whereas an empty int list
  // prints as [].
  std::vector<std::pair<boost::any, std::string>> cases = {
      {boost::any(true), "true"},
      {boost::any(0.1f), "0.1"},
      {boost::any(100000000000.0), "1e+11"},
      {boost::any(-3), "-3"},
      {boost::any(18446744073709551615ul), "18446744073709551615"},
      {boost::any(std::string("a b")), "\"a b\""},
      {boost::any(std::vector<double>{0.5, 2}), "[0.500000 , 2.000000]"},
      {boost::any(std::vector<float>{0.25f}), "[0.250000]"},
      {boost::any(std::vector<bool>{true, false}), "[1 , 0]"},
      {boost::any(std::vector<int>{}), "[]"},
      {boost::any(std::vector<long>{-1, 2}), "[-1 , 2]"},
      {boost::any(std::vector<unsigned long>{7}), "[7]"},
      {boost::any(std::vector<std::string>{"a", "b"}), "[\"a\",\"b\"]"},
      {boost::any(std::vector<std::string>{}), "[\"\"]"},
      {boost::any(std::vector<std::vector<double>>{{1}}), "unprintable type"},
      {boost::any(std::map<std::string, std::string>{}), "unprintable type"},
      {boost::any(), "unprintable type"},
  };
  for (auto const& [value, text] : cases) EXPECT_EQ(valueToString(value), text);
}

TEST(ParameterText, MembersInOrder) {
  Parameter p("n", "count", boost::any(3), true, std::make_shared<RangeConstraint<int>>(1, 5));
  EXPECT_EQ(p.toString(),
            "{\"name\":\"n\" , \"desc\":\"count\" , \"required\":true , \"hidden\":false , \"type\":\"int\" , "
            "\"constraint\":\"in [1,5] (int)\" , \"value\":3}");
  // The extra text is placed in brackets, unquoted, between the parameter's own constraint and its
  // value; the other members stay as in toString().
  EXPECT_EQ(p.printWithOtherConstraints("in [2,3] (int)"),
            "{\"name\":\"n\" , \"desc\":\"count\" , \"required\":true , \"hidden\":false , \"type\":\"int\" , "
            "\"constraint\":\"in [1,5] (int)\" , \"dependent constraints\":[in [2,3] (int)] , \"value\":3}");
  // With an empty default the type reads "void" and the value falls back to the printer's text for
  // unknown types.
  Parameter v("v", "nothing", boost::any(), false, nullptr);
  EXPECT_EQ(v.getTypeDesc(), "\"type\":\"void\" , \"constraint\":null");
  EXPECT_EQ(v.toString(), "{\"name\":\"v\" , \"desc\":\"nothing\" , \"required\":false , \"hidden\":false , "
                          "\"type\":\"void\" , \"constraint\":null , \"value\":unprintable type}");
}

// The text form names the value types of parameters as a user reads them, not with the
// standard library's own names; other types keep their demangled names.
TEST(ParameterText, ReadableTypeNames) {
  struct Case {
    boost::any value;
    std::string type;
  };
  std::vector<Case> const cases = {
      {boost::any(std::string("s")), "string"},
      {boost::any(std::vector<double>{1.0}), "list of double"},
      {boost::any(std::vector<std::vector<double>>{}), "list of list of double"},
      {boost::any(std::vector<std::string>{}), "list of string"},
      {boost::any(std::vector<std::vector<std::string>>{}), "list of list of string"},
      {boost::any(std::vector<int>{}), "list of int"},
      {boost::any(true), "bool"},
      {boost::any(2.5f), "float"},
      {boost::any(std::map<std::string, std::string>{}), "map of string to string"},
      {boost::any(std::map<int, int>{}), "std::map<int, int, std::less<int>, std::allocator<std::pair<int const, int> > >"},
  };
  for (auto const& c : cases) {
    Parameter p("p", "d", c.value, false, nullptr);
    EXPECT_EQ(p.getTypeDesc(), "\"type\":\"" + c.type + "\" , \"constraint\":null") << c.type;
  }
  // Constraint descriptions use the same readable names. The list constraint names the type of the
  // whole value, "list of double", although the listed values are single doubles.
  EXPECT_EQ(ValuesConstraint<std::string>({"Da", "ppm"}).description(), "[Da,ppm] (string)");
  EXPECT_EQ(VectorOfValuesConstraint<double>({0.5}).description(), "[0.5] (list of double)");
}

TEST(ParameterEquality, ComparesNamesOnly) {
  Parameter a("x", "d", boost::any(1), false, nullptr);
  Parameter b("x", "other", boost::any(std::string("s")), true, nullptr);
  Parameter c("y", "d", boost::any(1), false, nullptr);
  // Description, value type and the required flag all differ between a and b; the shared name
  // alone makes them equal.
  EXPECT_TRUE(a.isEqual(b));
  EXPECT_FALSE(a.isEqual(c));
}

TEST(ParameterCopy, CopiesValueAndSharesConstraint) {
  auto range = std::make_shared<RangeConstraint<int>>(0, 9);
  Parameter a("x", "d", boost::any(std::vector<int>{1}), false, nullptr);
  Parameter b = a;
  // Setting the copy must leave the original at {1}, which shows that the two do not share the
  // stored value.
  b.setValue(boost::any(std::vector<int>{2}));
  EXPECT_EQ(boost::any_cast<std::vector<int>>(a.getValue()), std::vector<int>{1});
  Parameter c("c", "d", boost::any(1), false, range);
  Parameter d = c;
  // Comparing the raw pointers proves that both parameters refer to the same constraint object and
  // not to an equal copy.
  EXPECT_EQ(c.getConstraint().get(), d.getConstraint().get());
}
