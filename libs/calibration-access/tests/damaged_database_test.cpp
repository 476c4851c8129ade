// A calibration database with a zeroed page: reader, reader factory and writer refuse it when they
// open it, naming the file and what SQLite's check said, and the file stays byte for byte as it was.
#include "reader_test_support.hpp"

#include <calibration-writer/damaged_calibration_database_error.hpp>

#include <qarn/test_support/zeroed_page.hpp>

#include <boost/exception/errinfo_file_name.hpp>
#include <boost/exception/get_error_info.hpp>
#include <gmock/gmock.h>

#include <fstream>
#include <iterator>

namespace calibration_reader_test {
namespace {

using ::testing::StartsWith;

std::string contentOf(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The message of the DamagedCalibrationDatabaseError `f` throws, which must carry `file`.
std::string damage(std::function<void()> const& f, std::string const& file) {
  try {
    f();
  } catch (DamagedCalibrationDatabaseError const& e) {
    std::string const* attached = boost::get_error_info<boost::errinfo_file_name>(e);
    EXPECT_TRUE(attached != nullptr && *attached == file);
    return e.what();
  } catch (std::exception const& e) {
    return std::string("<other: ") + e.what() + ">";
  }
  return "<none>";
}

class DamagedDatabase : public ReaderTest {};

TEST_F(DamagedDatabase, EveryZeroedPageIsRefusedByReaderFactoryAndWriterAndTheFileStaysAsItWas) {
  std::string const key = commitState([](CalibrationWriterSqlite& writer) {
    writer.addReferenceTransformator(false, *tof(100.0, 31000.0, 0.0));
    writer.addFrameTransformators(1, *tof(101.0, 31000.0, 0.0), *calibration_writer_test::mobility(0.2), true);
  });
  std::string const intact = contentOf(file);
  std::uint64_t const pages = qarn::test_support::sqlitePageCount(file);
  ASSERT_GT(pages, 3u);
  for (std::uint64_t k = 1; k < pages; ++k) {
    SCOPED_TRACE("page " + std::to_string(k) + " of " + std::to_string(pages));
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << intact;
    }
    qarn::test_support::zeroSqlitePage(file, k);
    std::string const damaged = contentOf(file);
    std::string const expected = file + " is damaged: PRAGMA quick_check: ";

    std::string const readerMessage =
        damage([&] { CalibrationReaderSqlite(directory, CalibrationStateSelector::useByUUID(key)); }, file);
    EXPECT_THAT(readerMessage, StartsWith(expected));
    EXPECT_GT(readerMessage.size(), expected.size()) << "the message gives what the check reported";
    // The factory's empty result means "use the instrument calibration": not for a damaged file.
    EXPECT_THAT(damage([&] { CalibrationReaderSqlite::getCalibrationReaderSqlite(directory, CalibrationStateSelector::useByUUID(key)); },
                       file),
                StartsWith(expected));
    EXPECT_THAT(damage([&] { make(); }, file), StartsWith(expected));
    EXPECT_TRUE(contentOf(file) == damaged) << "nothing is written into a damaged database";
  }
}

}  // namespace
}  // namespace calibration_reader_test
