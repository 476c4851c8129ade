#include "qdx2sql/buffered_file_buf.hpp"
#include "qdx2sql/qdx_file_system.hpp"

#include <qarn/test_support/temp_dir.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

namespace {

using qarn::io::BufferedFileBuf;

/// The same reads and seeks on the buffered stream and on a file stream give the same bytes,
/// positions and states, across window borders, at the end and past it.
TEST(BufferedFileBuf, BehavesLikeAFileStreamForReadsAndSeeks) {
  qarn::test_support::TempDir dir("qdx2sql-buffer");
  const std::string path = dir.file("data.bin");
  std::string content(3 * BufferedFileBuf::kWindowBytes + 123, '\0');
  std::mt19937 random(7);
  for (char& c : content) c = static_cast<char>(random());
  qarn::test_support::writeFile(path, content);

  const auto buffered = qarn::io::QdxFileSystem::real().openForReading(path);
  ASSERT_TRUE(buffered);
  std::ifstream plain(path, std::ios::binary);
  const std::streamoff size = static_cast<std::streamoff>(content.size());
  for (int step = 0; step < 4000; ++step) {
    SCOPED_TRACE(step);
    const int op = static_cast<int>(random() % 4);
    if (op == 0) {
      const std::streamoff to = static_cast<std::streamoff>(random() % (content.size() + 100));
      buffered->clear();
      plain.clear();
      buffered->seekg(to, std::ios::beg);
      plain.seekg(to, std::ios::beg);
    } else if (op == 1) {
      const std::streamoff by = static_cast<std::streamoff>(random() % 20000) - 10000;
      buffered->seekg(by, std::ios::cur);
      plain.seekg(by, std::ios::cur);
    } else if (op == 2) {
      buffered->clear();
      plain.clear();
      const std::streamoff back = -static_cast<std::streamoff>(random() % 50);
      buffered->seekg(back, std::ios::end);
      plain.seekg(back, std::ios::end);
    } else {
      const std::size_t n = random() % 3 == 0 ? random() % (2 * BufferedFileBuf::kWindowBytes) : random() % 64;
      std::string a(n, '\0');
      std::string b(n, '\0');
      buffered->read(a.data(), static_cast<std::streamsize>(n));
      plain.read(b.data(), static_cast<std::streamsize>(n));
      ASSERT_EQ(buffered->gcount(), plain.gcount());
      ASSERT_EQ(a, b);
    }
    ASSERT_EQ(buffered->tellg(), plain.tellg());
    ASSERT_EQ(buffered->eof(), plain.eof());
    ASSERT_EQ(buffered->fail(), plain.fail());
  }
  buffered->clear();
  buffered->seekg(0, std::ios::end);
  EXPECT_EQ(buffered->tellg(), size);
}

TEST(BufferedFileBuf, AMissingFileCannotBeOpened) {
  qarn::test_support::TempDir dir("qdx2sql-buffer");
  EXPECT_FALSE(qarn::io::QdxFileSystem::real().openForReading(dir.file("missing")));
}

}  // namespace
