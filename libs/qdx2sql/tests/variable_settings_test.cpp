#include "var_tab_test_bytes.hpp"

#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdxlib/segment_condition_block.hpp"
#include "qdx2sql/qdxlib/spectrum_condition_block.hpp"
#include "qdx2sql/variable_settings.hpp"

#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

namespace {

using namespace qdx_test;
using qarn::io::AcquisitionKey;
using qarn::io::QDXBlockedReader;
using qarn::io::qdx2sql::AcquisitionKeyMap;
using qarn::io::qdx2sql::documented_variables;
using qarn::io::qdx2sql::VariableDescriptions;
using qarn::io::qdx2sql::VariableSettings;
using qarn::test_support::capturedLog;
using qarn::test_support::countOf;
using qarn::test_support::linesOf;
using QARN::io::QDX::SegmentConditionBlock;
using QARN::io::QDX::SpectrumConditionBlock;
using QARN::io::QDX::VarTabDescBlock;
using QARN::io::QDX::VarTabDescEntryBlock;

constexpr const char* kSettings = "qarn.io.qdx2sql.VariableSettings";

/// Variables 1..6: IntVar, DblVar, StrVar, IntVec, DblVec, StrVec.
std::shared_ptr<const VariableDescriptions> descriptions() {
  VarTabDescBlock b;
  const std::vector<std::tuple<std::uint16_t, std::uint8_t, std::uint8_t, std::string>> decls = {
      {1, 5, 0, "IntVar"}, {2, 10, 0, "DblVar"}, {3, 11, 0, "StrVar"},
      {4, 5, 1, "IntVec"}, {5, 10, 1, "DblVec"}, {6, 11, 1, "StrVec"}};
  for (const auto& [index, type, vector, name] : decls) {
    auto e = std::make_shared<VarTabDescEntryBlock>();
    e->fileIndex = index;
    e->typeCode = type;
    e->vectorFlag = vector;
    e->texts[0] = name;
    b.entries.push_back(e);
  }
  return std::make_shared<VariableDescriptions>(b, documented_variables, true, std::set<std::string>{});
}

std::shared_ptr<const AcquisitionKeyMap> keys() {
  auto map = std::make_shared<AcquisitionKeyMap>();
  (*map)[AcquisitionKey{0, 2, 1, 0}] = 1;  // polarity, scan mode, acquisition mode, MS level
  (*map)[AcquisitionKey{1, 0, 1, 0}] = 2;
  (*map)[AcquisitionKey{1, 1, 1, 1}] = -1;
  return map;
}

/// Settings of a segment condition whose pool holds the given tables.
std::unique_ptr<VariableSettings> segmentSettings(const std::vector<Bytes>& tables) {
  FileFixture f(segmentCondition(1, tables));
  QDXBlockedReader reader(f.path());
  SegmentConditionBlock block;
  block.Read(reader);
  return std::make_unique<VariableSettings>(descriptions(), keys(), block.pool);
}

std::unique_ptr<VariableSettings> spectrumSettings(const std::vector<Bytes>& tables) {
  FileFixture f(spectrumCondition(0, 1, tables));
  QDXBlockedReader reader(f.path());
  SpectrumConditionBlock block;
  block.Read(reader);
  return std::make_unique<VariableSettings>(descriptions(), keys(), block.pool);
}

Bytes concatAll(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(VariableSettings, EveryEntryKindWithItsDeclaredType) {
  const auto s = segmentSettings({table(0x0001, 2, concatAll({valueEntryInt(1, 42, 0xFFFFFFFF), valueEntryDouble(2, 2.5)})),
                                  table(0x0002, 1, stringEntry(3, "abc")),
                                  table(0x0011, 1, typedEntry(4, 2, valuesOf(std::vector<std::int32_t>{7, 8}))),
                                  table(0x0012, 1, typedEntry(5, 1, valuesOf(std::vector<double>{0.25}))),
                                  table(0x0013, 1, typedEntry(6, 2, textBytes(std::string("x\0y\0", 4)))),
                                  table(0x0001, 1, valueEntryInt(99, 1))});
  EXPECT_EQ(s->getValues().size(), 6u);  // the undeclared index 99 is ignored
  EXPECT_EQ(boost::any_cast<std::int32_t>(s->getValue("IntVar")), 42);  // only the slot's first 4 bytes
  EXPECT_EQ(boost::any_cast<double>(s->getValue("DblVar")), 2.5);
  EXPECT_EQ(boost::any_cast<std::string>(s->getValue("StrVar")), "abc");
  EXPECT_EQ(boost::any_cast<std::vector<std::int32_t>>(s->getValue("IntVec")), (std::vector<std::int32_t>{7, 8}));
  EXPECT_EQ(boost::any_cast<std::vector<double>>(s->getValue("DblVec")), std::vector<double>{0.25});
  EXPECT_EQ(boost::any_cast<std::vector<std::string>>(s->getValue("StrVec")), (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(s->getValue("Unknown").empty());
}

TEST(VariableSettings, ValuesBoundToAcquisitionKeys) {
  const auto s = segmentSettings({table(0x0001, 1, valueEntryInt(1, 10)),
                                  table(0x000D, 1, valueEntryInt(1, 11), KeyBytes{0, 1, 0, 2}),
                                  table(0x000D, 1, valueEntryInt(1, 12), KeyBytes{1, 1, 0, 0}),
                                  table(0x000D, 1, valueEntryInt(1, 13), KeyBytes{1, 1, 1, 1}),   // mapped to -1
                                  table(0x000D, 1, valueEntryInt(1, 14), KeyBytes{9, 9, 9, 9}),   // not mapped
                                  table(0x000E, 1, stringEntry(3, "keyed"), KeyBytes{1, 1, 0, 0})});
  EXPECT_EQ(s->getValues().count("IntVar"), 3u);
  EXPECT_EQ(boost::any_cast<std::int32_t>(s->getValue("IntVar", -1)), 10);
  EXPECT_EQ(boost::any_cast<std::int32_t>(s->getValue("IntVar", 1)), 11);
  EXPECT_EQ(boost::any_cast<std::int32_t>(s->getValue("IntVar", 2)), 12);
  EXPECT_TRUE(s->getValue("IntVar", 3).empty());
  EXPECT_EQ(boost::any_cast<std::string>(s->getValue("StrVar", 2)), "keyed");
  try {
    s->getValue("IntVar");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Variable unexpectedly set for a specific AK.");
  }
}

TEST(VariableSettings, TheSameNameTwiceWithoutKey) {
  const auto s = segmentSettings({table(0x0001, 2, concatAll({valueEntryInt(1, 1), valueEntryInt(1, 2)}))});
  EXPECT_EQ(boost::any_cast<std::int32_t>(s->getValue("IntVar")), 2);
  EXPECT_EQ(boost::any_cast<std::int32_t>(s->getValue("IntVar", -1)), 1);
}

TEST(VariableSettings, TypeMismatchesAreDroppedWithOneWarningPerProcess) {
  VariableSettings::resetOncePerProcessMessages();
  std::unique_ptr<VariableSettings> first;
  std::unique_ptr<VariableSettings> second;
  const std::string log = capturedLog([&] {
    first = segmentSettings({table(0x0002, 1, stringEntry(2, "not a double")),
                             table(0x0011, 1, typedEntry(1, 1, valuesOf(std::vector<std::int32_t>{5})))});
    second = segmentSettings({table(0x0012, 1, typedEntry(3, 1, valuesOf(std::vector<double>{1.0})))});
  });
  EXPECT_TRUE(first->getValues().empty());
  EXPECT_TRUE(second->getValues().empty());
  EXPECT_EQ(linesOf(log, "WARN ", kSettings), "Variable type mismatch (declaration<->setting) for DblVar\n");
}

TEST(VariableSettings, SpectrumConditionsNoteTheirNonVariableBlocksOncePerProcess) {
  VariableSettings::resetOncePerProcessMessages();
  const std::string log = capturedLog([&] {
    spectrumSettings({});
    spectrumSettings({calibrationBlock({1}), msmsParameters({100.0f}), table(0x0001, 1, valueEntryInt(1, 3))});
  });
  EXPECT_EQ(linesOf(log, "DEBUG", kSettings),
            "Ignoring CalibrationBlock in variables.\nIgnoring MSMSParameterBlock in variables.\n");
  const std::string trace = linesOf(log, "TRACE", kSettings);
  EXPECT_EQ(countOf(trace, "Read 0 variable settings.\n"), 1u);
  EXPECT_EQ(countOf(trace, "Read 1 variable settings.\n"), 1u);
  // Spectrum values are never bound to a key, even in extended tables (which the chain does not read).
  const auto s = spectrumSettings({table(0x000D, 1, valueEntryInt(1, 4), KeyBytes{0, 1, 0, 2})});
  EXPECT_TRUE(s->getValues().empty());
}

TEST(VariableSettings, LogAllSettingsPrintsEachByItsDeclaredType) {
  const auto s = segmentSettings({table(0x0001, 2, concatAll({valueEntryInt(1, -7), valueEntryDouble(2, 2.5)})),
                                  table(0x0002, 1, stringEntry(3, "abc")),
                                  table(0x0011, 1, typedEntry(4, 1, valuesOf(std::vector<std::int32_t>{1}))),
                                  table(0x000D, 1, valueEntryDouble(2, 1.0 / 3), KeyBytes{0, 1, 0, 2})});
  const std::string log = capturedLog([&] { s->logAllSettings(); });
  EXPECT_EQ(linesOf(log, "TRACE", kSettings),
            "Set DblVar to 2.500000 for AK -1\n"
            "Set DblVar to 0.333333 for AK 1\n"
            "Set IntVar to -7 for AK -1\n"
            "Set IntVec to <VariableType=10> for AK -1\n"
            "Set StrVar to abc for AK -1\n");
}

}  // namespace
