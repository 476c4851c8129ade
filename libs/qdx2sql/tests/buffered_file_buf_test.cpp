#include "qdx2sql/buffered_file_buf.hpp"
#include "qdx2sql/qdx_file_system.hpp"

#include <qarn/test_support/temp_dir.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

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
  auto* window = dynamic_cast<BufferedFileBuf*>(buffered->rdbuf());
  ASSERT_NE(window, nullptr);
  for (int step = 0; step < 4000; ++step) {
    SCOPED_TRACE(step);
    const int op = static_cast<int>(random() % 5);
    if (op == 4) {
      // Holding a range (before, around or after the position, or past the end) moves nothing.
      window->hold(random() % (content.size() + 100), random() % (2 * BufferedFileBuf::kWindowBytes));
    } else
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

/// A held range is read from the window, once: bytes changed on disk afterwards are not seen
/// inside it, and are seen past it; a range the window holds already is not read again.
TEST(BufferedFileBuf, AHeldRangeIsServedFromOneRead) {
  qarn::test_support::TempDir dir("qdx2sql-buffer");
  const std::string path = dir.file("data.bin");
  constexpr std::size_t kWindow = BufferedFileBuf::kWindowBytes;
  const std::string before(3 * kWindow, 'a');
  const std::string after(3 * kWindow, 'b');
  qarn::test_support::writeFile(path, before);
  const auto in = qarn::io::QdxFileSystem::real().openForReading(path);
  ASSERT_TRUE(in);
  auto* window = dynamic_cast<BufferedFileBuf*>(in->rdbuf());
  ASSERT_NE(window, nullptr);
  auto readAt = [&](std::size_t at) {
    in->clear();
    in->seekg(static_cast<std::streamoff>(at));
    char c = 0;
    in->read(&c, 1);
    return c;
  };

  // A later part read first starts the window there; holding the block from its start reads it
  // again from there, keeping the position.
  const std::size_t block = 1000;
  EXPECT_EQ(readAt(block + 5000), 'a');
  window->hold(block, kWindow);
  EXPECT_EQ(in->tellg(), static_cast<std::streamoff>(block + 5001));
  qarn::test_support::writeFile(path, after);
  EXPECT_EQ(readAt(block), 'a');
  EXPECT_EQ(readAt(block + kWindow - 1), 'a');
  // Held already: no new read.
  window->hold(block + 10, 100);
  EXPECT_EQ(readAt(block + 10), 'a');
  // Past the window the file is read again.
  EXPECT_EQ(readAt(block + kWindow), 'b');
  // A range the window does not hold is read.
  window->hold(10, 100);
  EXPECT_EQ(readAt(10), 'b');
}

TEST(BufferedFileBuf, AMissingFileCannotBeOpened) {
  qarn::test_support::TempDir dir("qdx2sql-buffer");
  EXPECT_FALSE(qarn::io::QdxFileSystem::real().openForReading(dir.file("missing")));
}

// Anything but a regular file is refused by the open itself, which does not block on a FIFO
// without a writer (one put in a file's place after the file was looked at).
TEST(BufferedFileBuf, AFifoOrADirectoryCannotBeOpenedAndTheOpenDoesNotBlock) {
  qarn::test_support::TempDir dir("qdx2sql-buffer");
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0700), 0);
  for (const char* name : {"fifo", "folder"}) {
    SCOPED_TRACE(name);
    qarn::io::BufferedFileBuf buffer;
    EXPECT_FALSE(buffer.open(dir.file(name)));
  }
}

}  // namespace
