/*
 * Checks file and tree copying, existence tests, path comparison, content comparison, byte order
 * mark detection and a path-cutting helper against real files. Most tests are tables whose rows
 * run through one loop, with files written by the fixture into a temporary directory that is
 * removed afterwards. Several calls get an error code that already holds a value, which shows that
 * success clears it. Expected error numbers are Linux errno values.
 */
#include <qarn/sys/filesystem.hpp>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

namespace fs = boost::filesystem;
using qarn::sys::copy_options;

class FilesystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qarn-sysutils-fs-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  // Creates missing parent folders, replaces earlier content and returns the path, so a call can
  // stand directly as an argument. The stream is a temporary that closes at the end of its
  // statement, so the bytes are in the file before the path is returned.
  fs::path write(const std::string& name, const std::string& bytes) const {
    const fs::path path = root_ / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path.c_str(), std::ios::binary) << bytes;
    return path;
  }
  // A file that cannot be opened reads as an empty string, so a missing target shows up as a
  // failed comparison and not as an exception.
  static std::string read(const fs::path& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  /// The tree under `folder` as sorted relative names, directories ending in "/".
  static std::string listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
      // symlink_status looks at the entry itself, so a link to a directory is not marked as a
      // directory.
      names.push_back(fs::relative(it->path(), folder).string() + (fs::is_directory(it->symlink_status()) ? "/" : ""));
    }
    // Directory iteration has no defined order; without sorting the expected strings would not be
    // stable.
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& n : names) {
      // Every name is followed by a space, so one file gives "top.txt " and an empty tree gives
      // "".
      out += n + " ";
    }
    return out;
  }

  fs::path root_;
};

TEST_F(FilesystemTest, CopyFileOptionsMatrix) {
  struct Case {
    bool targetExists;
    copy_options options;
    bool copied;
    int error;
    const char* targetAfter;
  };
  // Two rows are easy to get wrong. skip_existing alone still reports 17 (EEXIST) for an existing
  // target, just like none; only together with overwrite_existing does it skip quietly, returning
  // false with no error and leaving the target as it was.
  const Case cases[] = {
      {false, copy_options::none, true, 0, "source"},
      {true, copy_options::none, false, 17, "target"},
      {true, copy_options::overwrite_existing, true, 0, "source"},
      {true, copy_options::overwrite_existing | copy_options::skip_existing, false, 0, "target"},
      {true, copy_options::skip_existing, false, 17, "target"},
      {false, copy_options::skip_existing, true, 0, "source"},
  };
  for (const auto& c : cases) {
    const fs::path source = write("src.txt", "source");
    const fs::path target = root_ / "dst.txt";
    // Rows share one target name, so what the previous row left must go before this row sets up
    // its own state.
    fs::remove(target);
    if (c.targetExists) {
      write("dst.txt", "target");
    }
    // Starts with a value that no row expects, so a call that forgot to clear the code on success
    // would be noticed.
    boost::system::error_code ec(99, boost::system::generic_category());
    EXPECT_EQ(qarn::sys::copyFile(source, target, c.options, ec), c.copied) << static_cast<unsigned>(c.options);
    EXPECT_EQ(ec.value(), c.error) << static_cast<unsigned>(c.options);
    EXPECT_EQ(read(target), c.targetAfter);
  }
}

TEST_F(FilesystemTest, CopyFileRefusals) {
  const fs::path file = write("a.txt", "a");
  fs::create_directory(root_ / "dir");
  struct Case {
    fs::path from;
    fs::path to;
    int error;
  };
  // Overwriting is allowed in all these calls, so the refusals come from the kind of path and not
  // from an existing target. 95 is EOPNOTSUPP on Linux.
  const Case cases[] = {
      {file, file, 17},                     // onto itself
      {root_ / "dir", root_ / "x", 95},     // a directory
      {file, root_ / "dir", 95},            // onto a directory
      {root_ / "missing", root_ / "y", 2},  // the status error of the source
  };
  for (const auto& c : cases) {
    boost::system::error_code ec;
    EXPECT_FALSE(qarn::sys::copyFile(c.from, c.to, copy_options::overwrite_existing, ec));
    EXPECT_EQ(ec.value(), c.error) << c.from << " -> " << c.to;
  }
  try {
    qarn::sys::copyFile(file, root_ / "dir", copy_options::none);
    FAIL() << "no error";
  } catch (const fs::filesystem_error& e) {
    // The throwing overload must carry the same code as the other one, plus the source as first
    // path and its own name at the start of the text.
    EXPECT_EQ(e.code().value(), 95);
    EXPECT_EQ(e.path1(), file);
    EXPECT_EQ(std::string(e.what()).rfind("qarn::sys::copyFile: ", 0), 0u) << e.what();
  }
}

TEST_F(FilesystemTest, CopyTreeOptions) {
  write("tree/top.txt", "t");
  write("tree/sub/inner.txt", "i");
  write("tree/sub/deeper/leaf.txt", "l");
  struct Case {
    copy_options options;
    const char* listing;
  };
  // Without recursive only the files directly in the tree are copied, and "sub" is not even
  // created. directories_only alone makes just the target folder; with recursive it rebuilds the
  // folder structure and leaves out the files.
  const Case cases[] = {
      {copy_options::none, "top.txt "},
      {copy_options::recursive, "sub/ sub/deeper/ sub/deeper/leaf.txt sub/inner.txt top.txt "},
      {copy_options::directories_only, ""},
      {copy_options::directories_only | copy_options::recursive, "sub/ sub/deeper/ "},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each row copies to a new folder, copy0 to copy3. The check after the loop reads copy1, the
    // recursive row, so reordering the table breaks it.
    const fs::path target = root_ / ("copy" + std::to_string(n++));
    boost::system::error_code ec;
    qarn::sys::copy(root_ / "tree", target, c.options, ec);
    EXPECT_FALSE(ec) << ec.message();
    // Stops here on failure, because listing would throw on a folder that does not exist.
    ASSERT_TRUE(fs::is_directory(target));
    EXPECT_EQ(listing(target), c.listing) << static_cast<unsigned>(c.options);
  }
  EXPECT_EQ(read(root_ / "copy1/sub/deeper/leaf.txt"), "l");
}

TEST_F(FilesystemTest, CopyErrorsAndFileIntoDirectory) {
  fs::create_directory(root_ / "dir");
  const fs::path file = write("plain.txt", "p");
  struct Case {
    fs::path from;
    fs::path to;
    copy_options options;
    int error;
  };
  // Two rows name "new" as target, so a failed copy must not leave it behind for the next. The
  // last row copies a directory onto itself.
  const Case cases[] = {
      {root_ / "dir", file, copy_options::none, 17},
      {root_ / "dir", root_ / "new", copy_options::create_symlinks, 21},
      {root_ / "missing", root_ / "new", copy_options::none, 2},
      {root_ / "dir", root_ / "dir", copy_options::recursive, 17},
  };
  for (const auto& c : cases) {
    boost::system::error_code ec;
    qarn::sys::copy(c.from, c.to, c.options, ec);
    EXPECT_EQ(ec.value(), c.error) << c.from << " -> " << c.to;
  }
  EXPECT_THROW(qarn::sys::copy(root_ / "dir", file, copy_options::none), fs::filesystem_error);

  boost::system::error_code ec;
  qarn::sys::copy(file, root_ / "dir", copy_options::none, ec);
  EXPECT_FALSE(ec);
  // With an existing directory as target, the file lands inside it under its own name.
  EXPECT_EQ(read(root_ / "dir/plain.txt"), "p");
}

TEST_F(FilesystemTest, CopyLinksAndLinkCreation) {
  const fs::path file = write("f.txt", "f");
  fs::create_symlink("f.txt", root_ / "link");
  boost::system::error_code ec;
  qarn::sys::copy(root_ / "link", root_ / "link2", copy_options::copy_symlinks, ec);
  EXPECT_FALSE(ec);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(root_ / "link2")));
  // The link itself is copied with its relative text "f.txt", not the file it leads to.
  EXPECT_EQ(fs::read_symlink(root_ / "link2"), fs::path("f.txt"));

  qarn::sys::copy(root_ / "link", root_ / "skipped", copy_options::skip_symlinks, ec);
  EXPECT_FALSE(ec);
  // Tests the entry without following it, so a dangling link would count as existing and fail here
  // too.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "skipped")));

  qarn::sys::copy(file, root_ / "soft", copy_options::create_symlinks, ec);
  EXPECT_FALSE(ec);
  EXPECT_EQ(fs::read_symlink(root_ / "soft"), file);
  qarn::sys::copy(file, root_ / "hard", copy_options::create_hard_links, ec);
  EXPECT_FALSE(ec);
  // Two names share the file, "f.txt" and "hard"; symbolic links do not add to the count.
  EXPECT_EQ(fs::hard_link_count(file), 2u);
}

TEST_F(FilesystemTest, ExistenceAndComparison) {
  boost::system::error_code ec(5, boost::system::generic_category());
  // A missing file is a plain "no" and not an error, so the preset code must come back cleared. A
  // directory counts as existing, as the next call shows.
  EXPECT_FALSE(qarn::sys::fileExists(root_ / "missing", ec));
  EXPECT_FALSE(ec);
  EXPECT_TRUE(qarn::sys::fileExists(root_, ec));
  EXPECT_FALSE(ec);

  // A doubled slash makes no difference, but a trailing one does. In the ordering below, a path
  // comes before its own continuation.
  EXPECT_TRUE(qarn::sys::nativeEquals("/data//run/a", "/data/run/a"));
  EXPECT_FALSE(qarn::sys::nativeEquals("/data/run/a/", "/data/run/a"));
  EXPECT_LT(qarn::sys::nativeCompare("/data/run", "/data/run/a"), 0);
  EXPECT_GT(qarn::sys::nativeCompare("/data/runs", "/data/run/a"), 0);

  std::FILE* f = qarn::sys::fopen(write("c.txt", "abc"), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'a');
  std::fclose(f);
  EXPECT_EQ(qarn::sys::fopen(root_ / "missing", "rb"), nullptr);
}

TEST_F(FilesystemTest, EqualFileContents) {
  // 12305 bytes are three full blocks of 4096 and 17 more. The variant differs in its last byte
  // only, so the comparison must read to the very end to see it.
  const std::string big(3 * 4096 + 17, 'z');
  std::string bigLastDiffers = big;
  bigLastDiffers.back() = 'y';
  // An exact multiple of 4096, where the data ends together with a block.
  std::string blockBoundary(8192, 'q');
  struct Case {
    std::string a;
    std::string b;
    bool equal;
  };
  const Case cases[] = {
      {"", "", true},          {"abc", "abc", true},         {"abc", "abd", false},
      {"abc", "abcd", false},  {big, big, true},             {big, bigLastDiffers, false},
      {blockBoundary, blockBoundary, true},
  };
  for (const auto& c : cases) {
    boost::system::error_code ec(7, boost::system::generic_category());
    // The two writes may run in either order, which is harmless because they use different names.
    EXPECT_EQ(qarn::sys::equalFileContents(write("x", c.a), write("y", c.b), ec), c.equal) << c.a.size();
    EXPECT_FALSE(ec);
  }
  boost::system::error_code ec;
  EXPECT_FALSE(qarn::sys::equalFileContents(write("x", "a"), root_ / "missing", ec));
  // An unreadable file gives 5 here, while bomHeader below reports 2 for a missing one.
  EXPECT_EQ(ec.value(), 5);
}

TEST_F(FilesystemTest, ByteOrderMarks) {
  using B = qarn::sys::BomHeaderType;
  struct Case {
    std::string bytes;
    B::type bom;
    B::type xml;
  };
  // The UTF-16LE mark FF FE is also the start of the UTF-32LE mark FF FE 00 00, so four bytes are
  // needed to decide: FF FE 00 alone is still UTF-16LE. The xml column also accepts a file without
  // a mark and infers the encoding from how '<' and '?' are laid out with zero bytes. Texts with
  // zero bytes pass their length, since a plain literal would end at the first zero.
  const Case cases[] = {
      {"", B::None, B::None},
      {"\xFF", B::None, B::None},
      {"\xEF\xBB\xBF<?xml", B::Utf8, B::Utf8},
      {"\xEF\xBB", B::None, B::None},
      {"\xFE\xFF", B::Utf16BE, B::Utf16BE},
      {"\xFF\xFE", B::Utf16LE, B::Utf16LE},
      {std::string("\xFF\xFE\x00", 3), B::Utf16LE, B::Utf16LE},
      {std::string("\xFF\xFE\x00\x00", 4), B::Utf32LE, B::Utf32LE},
      {std::string("\xFF\xFE\x41\x00", 4), B::Utf16LE, B::Utf16LE},
      {std::string("\x00\x00\xFE\xFF", 4), B::Utf32BE, B::Utf32BE},
      {"<?xml version=\"1.0\"?>", B::None, B::Utf8},
      {std::string("\x00<\x00?", 4), B::None, B::Utf16BE},
      {std::string("<\x00?\x00", 4), B::None, B::Utf16LE},
      {std::string("\x00\x00\x00<", 4), B::None, B::Utf32BE},
      {std::string("<\x00\x00\x00", 4), B::None, B::Utf32LE},
      {std::string("<\x00\x00", 3), B::None, B::None},
      {"plain text", B::None, B::None},
  };
  for (const auto& c : cases) {
    const fs::path path = write("bom", c.bytes);
    boost::system::error_code ec(3, boost::system::generic_category());
    EXPECT_EQ(qarn::sys::bomHeader(path, ec), c.bom) << c.bytes;
    EXPECT_FALSE(ec);
    EXPECT_EQ(qarn::sys::xmlBomHeader(path, ec), c.xml) << c.bytes;
    EXPECT_FALSE(ec);
  }
  boost::system::error_code ec;
  // None is also the answer for a readable file without a mark, so only the error code tells the
  // two apart.
  EXPECT_EQ(qarn::sys::bomHeader(root_ / "missing", ec), B::None);
  EXPECT_EQ(ec.value(), 2);
}

TEST(ExtendLastSubPath, Cases) {
  struct Case {
    const char* base;
    const char* sub;
    const char* extension;
    const char* expected;
  };
  // The last place where the second path matches whole elements of the first is kept, what follows
  // is cut off and the extension is appended. For "/data/run/a/b/a/c" and "a" the later "a"
  // counts, giving "/data/run/a/b/a/x". Matches may overlap: "a/a" in "a/a/a" is found at the end.
  // No match, an empty base or an empty second path gives an empty result.
  const Case cases[] = {
      {"/data/run/a/b/a/c", "a", "x", "/data/run/a/b/a/x"},
      {"/data/run/a/b/a/c", "b/a", "x", "/data/run/a/b/a/x"},
      {"/data/run/a/b/a/c", "a", "", "/data/run/a/b/a"},
      {"/data//run/a/c", "run", "y/z", "/data/run/y/z"},
      {"/data/run/a/b/a/c", "q", "x", ""},
      {"/data/run/a/b/a/c", "", "x", ""},
      {"", "a", "x", ""},
      {"a/a/a", "a/a", "x", "a/a/a/x"},
      {"/data/run", "/data", "x", "/data/x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qarn::sys::extendLastSubPathOf(c.base, c.sub, c.extension).string(), c.expected)
        << c.base << " " << c.sub;
  }
}

}  // namespace
