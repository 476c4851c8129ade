#pragma once

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

#include <cstdio>

namespace qarn::sys {

/// Options of `copyFile` and `copy`; combine with `|`.
enum class copy_options : unsigned {
  none = 0,
  skip_existing = 0x1,       ///< with overwrite_existing: leave an existing target file alone
  overwrite_existing = 0x2,  ///< an existing regular target file may be replaced
  recursive = 0x10,          ///< copy sub-directories too
  copy_symlinks = 0x100,     ///< copy a symbolic link as a link
  skip_symlinks = 0x200,     ///< ignore symbolic links
  directories_only = 0x1000, ///< copy the directory structure, no files
  create_symlinks = 0x2000,  ///< link to the source file instead of copying it
  create_hard_links = 0x4000 ///< hard-link the source file instead of copying it
};

constexpr copy_options operator|(copy_options a, copy_options b) {
  return static_cast<copy_options>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasOption(copy_options set, copy_options option) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(option)) != 0;
}

/// What a byte-order-mark test recognised at the start of a file.
struct BomHeaderType {
  enum type { None = 0, Utf8 = 1, Utf16BE = 2, Utf16LE = 3, Utf32BE = 4, Utf32LE = 5 };
};

// The forms with an error code never throw for file-system errors; the others throw
// boost::filesystem::filesystem_error. Errors raised here are in the generic category:
// 5 (input/output), 17 (file exists), 21 (is a directory), 95 (operation not supported).

/// Copies one regular file; returns whether a file was copied.
bool copyFile(const boost::filesystem::path& from, const boost::filesystem::path& to, copy_options options,
              boost::system::error_code& ec);
bool copyFile(const boost::filesystem::path& from, const boost::filesystem::path& to, copy_options options);

/// Copies a file, a link or a directory (with its contents as the options say).
void copy(const boost::filesystem::path& from, const boost::filesystem::path& to, copy_options options,
          boost::system::error_code& ec);
void copy(const boost::filesystem::path& from, const boost::filesystem::path& to, copy_options options);

/// Whether the path exists (links followed); a missing path is not an error.
bool fileExists(const boost::filesystem::path& path, boost::system::error_code& ec);

/// Element-wise byte comparison of two paths (repeated separators do not matter).
int nativeCompare(const boost::filesystem::path& a, const boost::filesystem::path& b);
bool nativeEquals(const boost::filesystem::path& a, const boost::filesystem::path& b);

/// The C library's fopen on the path's native text.
std::FILE* fopen(const boost::filesystem::path& path, const char* mode);

/// Whether two files hold the same bytes; sizes are compared before anything is read.
bool equalFileContents(const boost::filesystem::path& a, const boost::filesystem::path& b,
                       boost::system::error_code& ec);

/// The encoding announced by a byte-order mark.
BomHeaderType::type bomHeader(const boost::filesystem::path& path, boost::system::error_code& ec);
/// As bomHeader, and also recognises the start of an XML declaration in each encoding.
BomHeaderType::type xmlBomHeader(const boost::filesystem::path& path, boost::system::error_code& ec);

/// The base cut after the last occurrence of `subPath`, with `extension` appended; an empty
/// path when the sub-path does not occur (or either path is empty).
boost::filesystem::path extendLastSubPathOf(const boost::filesystem::path& base, const boost::filesystem::path& subPath,
                                            const boost::filesystem::path& extension);

}  // namespace qarn::sys
