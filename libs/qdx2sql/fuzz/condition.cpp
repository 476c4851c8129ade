// Reads arbitrary bytes as a segment or spectrum condition (by its resource type) with its pool
// of variable tables, calibration and MS/MS parameters, and turns the pool into variable
// settings against a fixed set of declared variables and acquisition keys.
//
// Every input must end in settings or Qdx2SqlFileFormatError naming the file; settings are only
// made for declared variables.

#include "qdx_fuzz_support.hpp"

#include "qdx2sql/qdxlib/segment_condition_block.hpp"
#include "qdx2sql/qdxlib/spectrum_condition_block.hpp"
#include "qdx2sql/variable_settings.hpp"

namespace QDX = QARN::io::QDX;
using qarn::io::qdx2sql::VariableSettings;

namespace {

/// Variables 1..6 of every type, and two acquisition keys.
struct Context {
  std::shared_ptr<const qarn::io::qdx2sql::VariableDescriptions> descriptions;
  std::shared_ptr<const qarn::io::qdx2sql::AcquisitionKeyMap> keys;

  Context() {
    QDX::VarTabDescBlock block;
    const std::uint8_t types[6][2] = {{5, 0}, {10, 0}, {11, 0}, {5, 1}, {10, 1}, {11, 1}};
    for (std::uint16_t i = 0; i < 6; ++i) {
      auto e = std::make_shared<QDX::VarTabDescEntryBlock>();
      e->fileIndex = static_cast<std::uint16_t>(i + 1);
      e->typeCode = types[i][0];
      e->vectorFlag = types[i][1];
      e->texts[0] = "Var" + std::to_string(i + 1);
      block.entries.push_back(e);
    }
    descriptions = std::make_shared<qarn::io::qdx2sql::VariableDescriptions>(
        block, qarn::io::qdx2sql::documented_variables, true, std::set<std::string>{});
    auto map = std::make_shared<qarn::io::qdx2sql::AcquisitionKeyMap>();
    (*map)[qarn::io::AcquisitionKey{0, 0, 0, 0}] = 1;
    (*map)[qarn::io::AcquisitionKey{1, 2, 1, 0}] = 2;
    keys = map;
  }
};

void check(const VariableSettings& settings) {
  for (const auto& [name, keyed] : settings.getValues()) {
    qdx_fuzz::require(name.size() == 4 && name.rfind("Var", 0) == 0, "only declared variables");
    qdx_fuzz::require(keyed.first >= -1 && keyed.first <= 2, "only mapped keys");
  }
  settings.logAllSettings();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20) || size < 8) return 0;
  static const Context context;
  const bool segment = data[4] == 0x01;
  qdx_fuzz::runOnFile(data, size, [&](qarn::io::QDXBlockedReader& reader) {
    reader.guarded([&] {
      if (segment) {
        QDX::SegmentConditionBlock block;
        block.Read(reader);
        check(VariableSettings(context.descriptions, context.keys, block.pool));
      } else {
        QDX::SpectrumConditionBlock block;
        block.Read(reader);
        check(VariableSettings(context.descriptions, context.keys, block.pool));
      }
    });
  });
  return 0;
}
