/*
 * Compares two files byte by byte and finds a file's text encoding from its first bytes. Both
 * report trouble through the error code, and ioError stands in for any stream failure, as streams
 * give no portable reason. The two header functions share `detect` and differ only in whether a
 * file without a mark is also judged by how an XML text begins.
 */
#include <qarn/sys/filesystem.hpp>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace qarn::sys {

namespace fs = boost::filesystem;

namespace {

constexpr std::size_t blockSize = 4096;

boost::system::error_code ioError() {
  return boost::system::error_code(EIO, boost::system::generic_category());
}

/// The file's size by seeking to its end; -1 when it cannot be found.
std::streamoff sizeOf(std::ifstream& in) {
  // Both seeks are checked, and the second puts the stream back at the start, where the block loop
  // needs it.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.fail() ? std::streamoff(-1) : std::streamoff(in.tellg());
  in.seekg(0, std::ios::beg);
  return in.fail() ? std::streamoff(-1) : size;
}

/// Reads up to one block; false when the read failed other than by reaching the end.
bool readBlock(std::ifstream& in, std::array<char, blockSize>& block, std::streamsize& count) {
  block.fill(0);
  in.read(block.data(), static_cast<std::streamsize>(block.size()));
  count = in.gcount();
  if (in.bad()) {
    return false;
  }
  // A last block that comes up short sets failbit together with eofbit; that is a normal end, and
  // `count` tells how much was read.
  if (in.fail() && !in.eof()) {
    return false;
  }
  return true;
}

BomHeaderType::type detect(const fs::path& path, boost::system::error_code& ec, bool xml) {
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) {
    return BomHeaderType::None;
  }
  ec.clear();
  // The shortest mark has two bytes, so a smaller file has none, which is not an error.
  if (size < 2) {
    return BomHeaderType::None;
  }
  std::ifstream in(path.c_str(), std::ios::binary);
  std::array<unsigned char, 4> b{};
  // Asking for no more than the file holds keeps a short file from failing the read.
  const std::streamsize wanted = size < 4 ? static_cast<std::streamsize>(size) : 4;
  if (!in.is_open() || !in.read(reinterpret_cast<char*>(b.data()), wanted) || in.gcount() != wanted) {
    ec = ioError();
    return BomHeaderType::None;
  }
  const auto starts = [&](std::initializer_list<unsigned char> prefix) {
    // The length test keeps the zero-filled rest of `b` from matching: a file of just FF FE would
    // otherwise pass for FF FE 00 00.
    return static_cast<std::streamsize>(prefix.size()) <= wanted && std::equal(prefix.begin(), prefix.end(), b.begin());
  };
  if (starts({0xEF, 0xBB, 0xBF})) {
    return BomHeaderType::Utf8;
  }
  if (starts({0xFE, 0xFF})) {
    return BomHeaderType::Utf16BE;
  }
  // Has to come before the two-byte test below, since FF FE is also the beginning of this mark.
  if (starts({0xFF, 0xFE, 0x00, 0x00})) {
    return BomHeaderType::Utf32LE;
  }
  if (starts({0xFF, 0xFE})) {
    return BomHeaderType::Utf16LE;
  }
  if (starts({0x00, 0x00, 0xFE, 0xFF})) {
    return BomHeaderType::Utf32BE;
  }
  // No mark was found, so the position of the zero bytes around 3C gives the unit width and byte
  // order.
  if (xml) {
    if (starts({0x3C, 0x3F, 0x78, 0x6D})) {
      return BomHeaderType::Utf8;
    }
    if (starts({0x00, 0x3C, 0x00, 0x3F})) {
      return BomHeaderType::Utf16BE;
    }
    if (starts({0x3C, 0x00, 0x3F, 0x00})) {
      return BomHeaderType::Utf16LE;
    }
    if (starts({0x00, 0x00, 0x00, 0x3C})) {
      return BomHeaderType::Utf32BE;
    }
    if (starts({0x3C, 0x00, 0x00, 0x00})) {
      return BomHeaderType::Utf32LE;
    }
  }
  return BomHeaderType::None;
}

}  // namespace

bool equalFileContents(const fs::path& a, const fs::path& b, boost::system::error_code& ec) {
  std::ifstream first(a.c_str(), std::ios::binary);
  std::ifstream second(b.c_str(), std::ios::binary);
  if (!first.is_open() || !second.is_open()) {
    ec = ioError();
    return false;
  }
  const std::streamoff firstSize = sizeOf(first);
  const std::streamoff secondSize = sizeOf(second);
  if (firstSize < 0 || secondSize < 0) {
    ec = ioError();
    return false;
  }
  // Cleared before the first verdict: from here on, false with an empty `ec` means that the
  // contents differ.
  ec.clear();
  // Unequal sizes settle the matter without reading a block.
  if (firstSize != secondSize) {
    return false;
  }
  std::array<char, blockSize> firstBlock;
  std::array<char, blockSize> secondBlock;
  for (;;) {
    std::streamsize firstCount = 0;
    std::streamsize secondCount = 0;
    if (!readBlock(first, firstBlock, firstCount) || !readBlock(second, secondBlock, secondCount)) {
      ec = ioError();
      return false;
    }
    if (firstCount != secondCount) {
      return false;
    }
    // Both files ended together on a block boundary: two files of 8192 bytes get here on the third
    // round, empty ones on the first.
    if (firstCount == 0) {
      return true;
    }
    if (std::memcmp(firstBlock.data(), secondBlock.data(), static_cast<std::size_t>(firstCount)) != 0) {
      return false;
    }
    // A short block is the last one, and the counts were equal, so nothing is left to compare.
    if (firstCount < static_cast<std::streamsize>(blockSize)) {
      return true;
    }
  }
}

BomHeaderType::type bomHeader(const fs::path& path, boost::system::error_code& ec) {
  return detect(path, ec, false);
}

BomHeaderType::type xmlBomHeader(const fs::path& path, boost::system::error_code& ec) {
  return detect(path, ec, true);
}

}  // namespace qarn::sys
