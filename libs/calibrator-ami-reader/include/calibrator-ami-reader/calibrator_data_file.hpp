#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace qarn::io::ami_reader {

/// Raw access to a calibrator file: the header (format version, calibrator count), the
/// version-2 blob and the version-1 calibrator records. The file is only read.
class CCalibratorDataFile {
public:
  CCalibratorDataFile() = default;
  CCalibratorDataFile(CCalibratorDataFile const&) = delete;
  CCalibratorDataFile& operator=(CCalibratorDataFile const&) = delete;
  virtual ~CCalibratorDataFile();

  /// Opens the file and reads its header. False, logged at INFO (logger "qarn.io.amiReader"), when
  /// it does not exist, is not a regular file or cannot be opened; any other failure to query its
  /// status throws boost::filesystem::filesystem_error. Header fields the file is too short for
  /// stay 0.
  bool Open(std::string const& filePath);

  /// Reads the uint32 blob length at the current position and then the blob into `blob` (length
  /// 0: `blob` unchanged). A file that ends inside the length, or holds fewer bytes than the
  /// length says, throws std::runtime_error naming the file, before anything is allocated for it.
  bool ReadCalibrators(std::vector<unsigned char>& blob);

  /// Reads the next version-1 calibrator record: two int32 values, an int32 text length and the
  /// text (cut at its first zero byte). False when not open. A record that ends early, or whose
  /// length is negative or beyond the rest of the file, throws std::runtime_error naming the file.
  bool ReadCalibrator(int& first, int& second, std::string& text);

  /// When open, the header's calibrator count; returns whether open.
  bool GetNumCalibrators(int& count) const;

  /// Closes the file; always true.
  bool Close();

  bool IsOpen() const { return open_; }
  std::int32_t GetFormatVersion() const { return formatVersion_; }
  std::string const& GetFilePath() const { return filePath_; }

private:
  /// Bytes from the read position to the end of the file.
  std::uint64_t bytesLeft();
  /// Reads exactly `count` bytes or throws std::runtime_error naming the file and `what`.
  void readExactly(char* target, std::uint64_t count, char const* what);

  std::ifstream file_;
  bool open_ = false;
  std::int32_t numCalibrators_ = 0;
  std::string filePath_;
  std::int32_t formatVersion_ = 0;
};

}  // namespace qarn::io::ami_reader
