#include "qdx2sql/variable_descriptions.hpp"

#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

#include <limits>

namespace {

using qarn::io::qdx2sql::documented_variables;
using qarn::io::qdx2sql::VariableDescriptions;
using qarn::io::qdx2sql::VariableType;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;
using QARN::io::QDX::VarTabDescBlock;
using QARN::io::QDX::VarTabDescEntryBlock;

struct Decl {
  std::uint16_t index;
  std::uint8_t type;
  std::uint8_t vector;
  std::string name;
};

VarTabDescBlock block(const std::vector<Decl>& decls) {
  VarTabDescBlock b;
  for (const auto& d : decls) {
    auto e = std::make_shared<VarTabDescEntryBlock>();
    e->fileIndex = d.index;
    e->typeCode = d.type;
    e->vectorFlag = d.vector;
    e->texts[0] = d.name;
    e->texts[2] = d.name + " shown";
    b.entries.push_back(e);
  }
  return b;
}

std::int64_t idOf(const VariableDescriptions& v, const std::string& name) {
  const auto info = v.getVariableInfo(name);
  return info ? info->variableId : -1;
}

TEST(VariableDescriptions, TypeCodesMapToSchemaTypes) {
  const std::vector<std::tuple<std::uint8_t, bool, std::optional<VariableType>>> rows = {
      {5, false, VariableType::Int},     {5, true, VariableType::IntVector},     {10, false, VariableType::Double},
      {10, true, VariableType::DoubleVector}, {11, false, VariableType::String}, {11, true, VariableType::StringVector},
      {7, false, std::nullopt},          {6, true, std::nullopt},               {0, false, std::nullopt}};
  for (const auto& [code, vector, type] : rows) {
    EXPECT_EQ(VariableDescriptions::qdxTypeToSchemaType(code, vector), type) << int(code) << " " << vector;
  }
  // Only a flag of exactly 1 means an array.
  const VariableDescriptions v(block({{40, 5, 2, "Flag2"}}), documented_variables, true, {});
  EXPECT_EQ(v.getVariableType("Flag2"), VariableType::Int);
}

TEST(VariableDescriptions, DocumentedVariablesKeepTheirIdsWhateverTheFileSays) {
  const VariableDescriptions v(block({{40, 10, 0, "Collision_Energy_Act"}, {3, 5, 0, "MSMS_PreCursorChargeState"},
                                      {41, 5, 0, "Undocumented"}}),
                               documented_variables, false, {});
  EXPECT_EQ(idOf(v, "Collision_Energy_Act"), 5);
  EXPECT_EQ(idOf(v, "MSMS_PreCursorChargeState"), 6);
  EXPECT_EQ(idOf(v, "Undocumented"), -1);  // neither all variables nor requested
  EXPECT_EQ(v.variables().size(), 2u);
  EXPECT_TRUE(v.isSupportedVariable(5));
  EXPECT_FALSE(v.isSupportedVariable(40));
  ASSERT_TRUE(v.getVariableInfo(std::uint16_t{40}));
  EXPECT_EQ(v.getVariableInfo(std::uint16_t{40})->description.DisplayName(), "Collision_Energy_Act shown");
  EXPECT_EQ(v.getVariableType("Collision_Energy_Act"), VariableType::Double);
}

TEST(VariableDescriptions, CollidingIndicesGetFreshIdsAboveEveryIndexAndDocumentedId) {
  // Index 7 is the id of MSMS_IsolationMass_Act (absent here), 8 that of another documented
  // variable; the largest index is 30, the largest documented id 22.
  const VariableDescriptions v(block({{7, 5, 0, "A"}, {30, 5, 0, "B"}, {8, 11, 1, "C"}}), documented_variables, true, {});
  EXPECT_EQ(idOf(v, "A"), 31);
  EXPECT_EQ(idOf(v, "B"), 30);
  EXPECT_EQ(idOf(v, "C"), 32);
  EXPECT_EQ(v.getVariableType("C"), VariableType::StringVector);
  // Without a larger index the base is the largest documented id.
  const VariableDescriptions small(block({{7, 5, 0, "A"}}), documented_variables, true, {});
  EXPECT_EQ(idOf(small, "A"), 23);
}

TEST(VariableDescriptions, RequestedNamesAndTheEmptyCases) {
  const VariableDescriptions none(block({}), documented_variables, true, {"A"});
  EXPECT_TRUE(none.variables().empty());
  const VariableDescriptions requested(block({{30, 5, 0, "A"}, {31, 5, 0, "B"}}), documented_variables, false, {"B"});
  EXPECT_EQ(idOf(requested, "A"), -1);
  EXPECT_EQ(idOf(requested, "B"), 31);
  try {
    requested.getVariableType("A");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Variable not supported.");
  }
}

TEST(VariableDescriptions, UnsupportedTypesAreDroppedWithAWarningAndDuplicatesKeepTheFirst) {
  std::unique_ptr<VariableDescriptions> v;
  const std::string log = capturedLog([&] {
    v = std::make_unique<VariableDescriptions>(
        block({{12, 7, 0, "TOF_UseOnlyOneTemperature"}, {30, 5, 0, "First"}, {30, 10, 0, "Second"}}),
        documented_variables, true, std::set<std::string>{});
  });
  EXPECT_EQ(linesOf(log, "WARN ", "qarn.io.qdx2sql.VariableDescriptions"),
            "Variable TOF_UseOnlyOneTemperature has unsupported type 7; skipping\n");
  EXPECT_FALSE(v->isSupportedVariable(12));
  EXPECT_EQ(v->getVariableInfo(std::uint16_t{30})->description.PermanentName(), "First");
  EXPECT_EQ(idOf(*v, "Second"), -1);
  const std::string trace = linesOf(log, "TRACE", "qarn.io.qdx2sql.VariableDescriptions");
  EXPECT_NE(trace.find("Variable description block has 3 entries.\n"), std::string::npos);
  EXPECT_NE(trace.find("First (First shown) idx 30 type 5 vec 0\n"), std::string::npos);
}

}  // namespace
