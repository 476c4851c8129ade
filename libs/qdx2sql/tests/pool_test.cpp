#include "qdx_test_bytes.hpp"

#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdxlib/analysis_header_block.hpp"
#include "qdx2sql/qdxlib/calibration_block.hpp"
#include "qdx2sql/qdxlib/pool_handlers.hpp"
#include "qdx2sql/qdxlib/pool_index.hpp"

#include <qdx2sql/qdx2sql_errors.hpp>

#include <gtest/gtest.h>

namespace {

using namespace qdx_test;
using qarn::io::Qdx2SqlFileFormatError;
using qarn::io::QDXBlockedReader;
using QARN::io::QDX::AnalysisHeaderBlock;
using QARN::io::QDX::CalibrationBlock;
using QARN::io::QDX::CPoolHandler;
using QARN::io::QDX::CPoolHandlerDummy;
using QARN::io::QDX::CPoolIndex;
using QARN::io::QDX::CVectorPoolHandler;

/// Calibration blocks whose data is one byte with its number, so that the order shows.
Bytes numberedCalibration(std::uint8_t n) { return calibrationBlock({n}); }

TEST(PoolIndex, RecordsSubBlocksByTypeInFileOrder) {
  const Bytes region = concat({numberedCalibration(1), plainBlock(0x0005), numberedCalibration(2),
                               plainBlock(0x7777, 0), numberedCalibration(3)});
  FileFixture f(concat({Bytes(4, 0), region}));
  QDXBlockedReader reader(f.path());
  CPoolIndex index;
  index.Init(4, 4 + region.size(), reader);
  EXPECT_EQ(index.size(), 5u);

  std::uint64_t position = 12345;
  EXPECT_TRUE(index.FindAndRemove(position, 0x0005));
  EXPECT_EQ(position, 4u + 13);
  EXPECT_FALSE(index.FindAndRemove(position, 0x0005));
  EXPECT_EQ(position, 4u + 13);  // unchanged
  std::vector<std::uint64_t> positions = {99};
  index.FindAndRemove(positions, 0x0006);
  EXPECT_EQ(positions, (std::vector<std::uint64_t>{4, 4 + 29, 4 + 50}));
  index.FindAndRemove(positions, 0x0006);
  EXPECT_TRUE(positions.empty());
  EXPECT_EQ(index.size(), 1u);  // the unknown type stays
}

TEST(PoolIndex, ALastSubBlockRunningPastTheRegionIsRecorded) {
  const Bytes calibration = numberedCalibration(7);
  FileFixture f(calibration);
  QDXBlockedReader reader(f.path());
  CPoolIndex index;
  index.Init(0, 4, reader);
  std::uint64_t position = 1;
  ASSERT_TRUE(index.FindAndRemove(position, 0x0006));
  EXPECT_EQ(position, 0u);
}

TEST(PoolIndex, SubBlockSizesBelowTheHeaderEndIndexingWithAFormatError) {
  for (const std::uint32_t size : {0u, 7u, 0xFFFFFFF8u}) {
    SCOPED_TRACE(size);
    Bytes damaged = plainBlock(0x0006, 8);
    setU32(damaged, 0, size);
    const Bytes region = concat({plainBlock(0x0001, 8), damaged});
    FileFixture f(region);
    QDXBlockedReader reader(f.path());
    CPoolIndex index;
    try {
      index.Init(0, region.size(), reader);
      FAIL() << "no error";
    } catch (const Qdx2SqlFileFormatError& e) {
      EXPECT_EQ(std::string(e.what()), "QDX: pool sub-block of type 6 at position 16 has size " +
                                           std::to_string(static_cast<std::int32_t>(size)) +
                                           ", less than its 8-byte header");
    }
  }
}

TEST(PoolHandlers, TheSingleHandlerReadsTheFirstAndTheVectorHandlerAll) {
  const Bytes region = concat({numberedCalibration(1), plainBlock(0x0005), numberedCalibration(2)});
  FileFixture f(region);
  QDXBlockedReader reader(f.path());

  CPoolIndex first;
  first.Init(0, region.size(), reader);
  CPoolHandler<CalibrationBlock, CPoolHandlerDummy> single;
  single.Read(first, reader);
  ASSERT_TRUE(single.block());
  EXPECT_EQ(single.block()->data, Bytes{1});

  CPoolIndex all;
  all.Init(0, region.size(), reader);
  CVectorPoolHandler<CalibrationBlock, CPoolHandlerDummy> vector;
  vector.Read(all, reader);
  ASSERT_EQ(vector.blocks().size(), 2u);
  EXPECT_EQ(vector.blocks()[0]->data, Bytes{1});
  EXPECT_EQ(vector.blocks()[1]->data, Bytes{2});

  // An empty index leaves the handlers empty.
  CPoolIndex none;
  CPoolHandler<CalibrationBlock, CVectorPoolHandler<CalibrationBlock, CPoolHandlerDummy>> chain;
  chain.Read(none, reader);
  EXPECT_FALSE(chain.block());
  EXPECT_TRUE(chain.next().blocks().empty());
}

TEST(PoolHandlers, ASubBlockThatFailsVerificationStopsTheChain) {
  Bytes wrongVersion = numberedCalibration(1);
  setU16(wrongVersion, 6, 0xBFA1);
  FileFixture f(wrongVersion);
  QDXBlockedReader reader(f.path());
  CPoolIndex index;
  index.Init(0, wrongVersion.size(), reader);
  CPoolHandler<CalibrationBlock, CPoolHandlerDummy> single;
  EXPECT_THROW(single.Read(index, reader), Qdx2SqlFileFormatError);
}

TEST(PoolHandlers, AnAnalysisHeaderPoolWithFiveCalibrationsKeepsTheirOrder) {
  const Bytes header = analysisHeader({numberedCalibration(1), plainBlock(0x0005), numberedCalibration(2),
                                       varDescTable({}), numberedCalibration(3), numberedCalibration(4),
                                       plainBlock(0x2222, 0), numberedCalibration(5)});
  FileFixture f(header);
  QDXBlockedReader reader(f.path());
  AnalysisHeaderBlock block;
  block.Read(reader);
  ASSERT_EQ(block.Calibrations().size(), 5u);
  for (std::uint8_t k = 0; k < 5; ++k) EXPECT_EQ(block.Calibrations()[k]->data, Bytes{static_cast<std::uint8_t>(k + 1)});
  ASSERT_TRUE(block.VariableDescriptions());
  EXPECT_TRUE(block.VariableDescriptions()->entries.empty());
  EXPECT_FALSE(block.description);
}

TEST(PoolHandlers, APoolOffsetOfZeroReadsNothing) {
  // A calibration block directly after the fixed part, but no pool offset.
  Bytes header = analysisHeader({numberedCalibration(1)});
  setU32(header, 16, 0);
  FileFixture f(header);
  QDXBlockedReader reader(f.path());
  AnalysisHeaderBlock block;
  block.Read(reader);
  EXPECT_TRUE(block.Calibrations().empty());
  EXPECT_FALSE(block.VariableDescriptions());
  EXPECT_FALSE(block.description);
}

}  // namespace
