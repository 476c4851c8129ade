#pragma once

#include "qdx2sql/qdxlib/analysis_description_block.hpp"
#include "qdx2sql/qdxlib/calibration_block.hpp"
#include "qdx2sql/qdxlib/pool_handlers.hpp"
#include "qdx2sql/qdxlib/var_tab_desc_block.hpp"
#include "qdx2sql/resource_header.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace QARN::io::QDX {

/// The analysis header (type 0x3001): time base, acquisition date and time, and a pool holding
/// the analysis description, the variable description table and the reference calibrations.
class AnalysisHeaderBlock {
 public:
  static constexpr std::uint16_t kResourceType = ResourceType::kAnalysisHeader;
  static constexpr std::uint32_t kFixedBytes = 60;

  /// The pool's chain after the description has been taken out: the first variable description
  /// table, then every calibration block.
  using PoolChain = CPoolHandler<VarTabDescBlock, CVectorPoolHandler<CalibrationBlock, CPoolHandlerDummy>>;

  ResourceHeader header = ResourceHeader::preset(kResourceType);
  std::uint32_t textOffset = 0;
  std::uint32_t poolOffset = 0;
  std::uint16_t textLength = 0;
  /// Duration of one time tick in microseconds.
  std::uint32_t timeBase = 0;
  std::uint8_t day = 0;
  std::uint8_t month = 0;
  std::uint16_t year = 0;
  /// Local offset from UTC in minutes.
  std::int16_t timeZoneOffset = 0;
  std::uint16_t milliseconds = 0;
  std::uint8_t seconds = 0;
  std::uint8_t minutes = 0;
  std::uint8_t hours = 0;
  std::string text;

  /// The analysis description of the pool (the first one), or null.
  std::shared_ptr<AnalysisDescriptionBlock> description;
  PoolChain pool;

  /// Reads the block and its pool at the reader's stream position.
  void Read(qarn::io::QDXBlockedReader& reader);

  /// The pool's first variable description table, or null.
  const std::shared_ptr<VarTabDescBlock>& VariableDescriptions() const { return pool.block(); }
  /// The pool's calibration blocks in file order.
  const std::vector<std::shared_ptr<CalibrationBlock>>& Calibrations() const { return pool.next().blocks(); }
};

}  // namespace QARN::io::QDX
