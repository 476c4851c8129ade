#include <synthcommon/output_directory.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

class SynthCommonOutputDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("synthcommon-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  static void touch(const fs::path& p) { std::ofstream(p) << "x"; }

  fs::path root_;
  const std::set<std::string> own_ = {"data.bin"};
};

TEST_F(SynthCommonOutputDirectory, TruthFileLiesBesideTheDirectory) {
  EXPECT_EQ(synthcommon::truthPathFor("/data/run7.d"), fs::path("/data/run7.truth.sqlite"));
  EXPECT_EQ(synthcommon::truthPathFor("/data/run7.d/"), fs::path("/data/run7.truth.sqlite"));
  EXPECT_EQ(synthcommon::truthPathFor("out/plain"), fs::path("out/plain.truth.sqlite"));
}

TEST_F(SynthCommonOutputDirectory, ANewDirectoryIsRemovedAgainWhenTheGenerationFails) {
  const fs::path dir = root_ / "new.d";
  {
    synthcommon::GenerationCleanup cleanup;
    const auto paths = synthcommon::prepareOutputDirectory(root_ / "new.d/", own_, false, cleanup);
    EXPECT_EQ(paths.dDirectory, dir);
    EXPECT_EQ(paths.truthFile, root_ / "new.truth.sqlite");
    EXPECT_TRUE(fs::is_directory(dir));
    touch(dir / "data.bin");
    cleanup.file(dir / "data.bin");
  }
  EXPECT_FALSE(fs::exists(dir));
}

TEST_F(SynthCommonOutputDirectory, AnEarlierAcquisitionIsReplacedOnlyWithOverwrite) {
  const fs::path dir = root_ / "old.d";
  fs::create_directories(dir);
  touch(dir / "data.bin");
  touch(root_ / "old.truth.sqlite");
  synthcommon::GenerationCleanup cleanup;
  EXPECT_THROW(synthcommon::prepareOutputDirectory(dir, own_, false, cleanup), std::runtime_error);
  EXPECT_TRUE(fs::exists(dir / "data.bin"));
  synthcommon::prepareOutputDirectory(dir, own_, true, cleanup);
  EXPECT_FALSE(fs::exists(dir / "data.bin"));
  EXPECT_FALSE(fs::exists(root_ / "old.truth.sqlite"));
  cleanup.disarm();
  EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(SynthCommonOutputDirectory, AForeignFileOrAnEmptyPathIsRefused) {
  const fs::path dir = root_ / "mixed.d";
  fs::create_directories(dir);
  touch(dir / "notes.txt");
  synthcommon::GenerationCleanup cleanup;
  EXPECT_THROW(synthcommon::prepareOutputDirectory(dir, own_, true, cleanup), std::runtime_error);
  EXPECT_TRUE(fs::exists(dir / "notes.txt"));
  EXPECT_THROW(synthcommon::prepareOutputDirectory("", own_, true, cleanup), std::invalid_argument);
}

}  // namespace
