/*
 * Reads a calibrator file from front to back: a header of two little-endian int32 values, format
 * version and calibrator count, then either a blob with its length in front or calibrator records.
 * Open() leaves the stream just behind the header and each read continues where the last one
 * stopped, so calls have to follow the file's layout. Lengths found in the file are held against
 * the bytes left before a buffer is made for them. A missing or unopenable file gives false, while
 * cut-off content throws std::runtime_error with the path attached.
 */
#include <calibrator-ami-reader/calibrator_data_file.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <tims-data-reader/file_path_info.hpp>

#include <boost/filesystem/operations.hpp>

#include <cstring>
#include <stdexcept>

namespace qarn::io::ami_reader {

namespace {

logging::Logger& fileLogger() {
  static logging::Logger logger = logging::Logger::getLogger("qarn.io.amiReader");
  return logger;
}

/// The path in double quotes, with '&' put before every '"' or '&' inside it.
std::string quotedPath(std::string const& path) {
  std::string out = "\"";
  for (char c : path) {
    // Example: the path a&b comes out as "a&&b", quotes included.
    if (c == '"' || c == '&') out += '&';
    out += c;
  }
  out += '"';
  return out;
}

/// A little-endian int32 from four bytes.
std::int32_t int32Of(char const* bytes) {
  std::uint32_t v = 0;
  // Goes from the highest byte down, so the result does not depend on the machine's byte order;
  // the unsigned char cast stops bytes from 0x80 up being sign-extended. Example: bytes 02 01 00
  // 00 give 0x0102 = 258.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[i]);
  return static_cast<std::int32_t>(v);
}

}  // namespace

CCalibratorDataFile::~CCalibratorDataFile() {
  if (file_.is_open()) file_.close();
}

// False covers a path that is missing, not a regular file or not openable. Other errors of the
// status query can surface as boost::filesystem::filesystem_error.
bool CCalibratorDataFile::Open(std::string const& filePath) {
  filePath_ = filePath;
  // Status queries follow symbolic links; a missing path (or directory on it) is no error here.
  boost::filesystem::file_status const status = boost::filesystem::status(filePath);
  if (!boost::filesystem::exists(status)) {
    logging::LoggerStream(fileLogger(), logging::Level::INFO) << "Specified AMI file '" << quotedPath(filePath) << "' doesn't exist.";
    return false;
  }
  if (!boost::filesystem::is_regular_file(status)) {
    logging::LoggerStream(fileLogger(), logging::Level::INFO)
        << "'" << quotedPath(filePath) << "' is not a regular file (expecting name of Calibrator.ami).";
    return false;
  }
  file_.open(filePath, std::ios::in | std::ios::binary);
  if (!file_.is_open()) {
    logging::LoggerStream(fileLogger(), logging::Level::INFO) << "'" << quotedPath(filePath) << "' couldn't be opened.";
    return false;
  }
  // A field the file is too short for keeps its value (0 for a fresh object): an empty file reads
  // as format version 0.
  char bytes[4];
  if (file_.read(bytes, 4).gcount() == 4) formatVersion_ = int32Of(bytes);
  // After a short first read the stream is in a failed state and delivers nothing here, so the
  // count keeps its value as well. A file of six bytes yields the version but not the count.
  if (file_.read(bytes, 4).gcount() == 4) numCalibrators_ = int32Of(bytes);
  // A short header leaves the end and fail flags set, and later reads and position queries would
  // fail on them.
  file_.clear();
  logging::LoggerStream(fileLogger(), logging::Level::DEBUG) << "AMI file version = " << formatVersion_;
  open_ = true;
  return true;
}

// Measures by seeking to the end and back, so it can be called between two reads without moving
// the position. A position that can't be determined counts as 0 bytes left.
std::uint64_t CCalibratorDataFile::bytesLeft() {
  std::streampos const here = file_.tellg();
  file_.seekg(0, std::ios::end);
  std::streampos const end = file_.tellg();
  file_.seekg(here);
  if (here < 0 || end < here) return 0;
  return static_cast<std::uint64_t>(end - here);
}

void CCalibratorDataFile::readExactly(char* target, std::uint64_t count, char const* what) {
  file_.read(target, static_cast<std::streamsize>(count));
  auto const got = static_cast<std::uint64_t>(file_.gcount());
  if (got != count) {
    // Cleared before throwing, so the flags of the short read don't block later calls. `target`
    // may already hold the bytes that were there.
    file_.clear();
    QARN_THROW(boost::enable_error_info(std::runtime_error("Calibrator file " + quotedPath(filePath_) + " ends inside " + what + ": " +
                                                           std::to_string(got) + " of " + std::to_string(count) +
                                                           " bytes read"))
               << tims::FilePathInfo(filePath_));
  }
}

bool CCalibratorDataFile::ReadCalibrators(std::vector<unsigned char>& blob) {
  char head[4];
  readExactly(head, 4, "its blob length");
  // Taken as unsigned: bytes FF FF FF FF mean 4294967295 rather than -1, and the comparison with
  // the bytes left then rejects them in any smaller file.
  auto const length = static_cast<std::uint32_t>(int32Of(head));
  // An empty blob counts as success, and the caller's `blob` keeps its content instead of being
  // emptied.
  if (length == 0) return true;
  // The length comes from the file: it must fit the bytes there before the buffer grows for it.
  std::uint64_t const left = bytesLeft();
  if (length > left) {
    QARN_THROW(boost::enable_error_info(std::runtime_error("Calibrator file " + quotedPath(filePath_) + ": blob length " +
                                                           std::to_string(length) + " exceeds the " + std::to_string(left) +
                                                           " bytes left in the file"))
               << tims::FilePathInfo(filePath_));
  }
  // Filled apart from the caller's `blob` and swapped in when complete, so a read error leaves
  // that one untouched.
  std::vector<unsigned char> read(length);
  readExactly(reinterpret_cast<char*>(read.data()), length, "its blob");
  blob.swap(read);
  return true;
}

// A record is two int32 values, an int32 text length and the text. The outputs are set last, so a
// cut-off record or a bad length leaves them as they were.
bool CCalibratorDataFile::ReadCalibrator(int& first, int& second, std::string& text) {
  if (!open_ || !file_.is_open()) return false;
  char fields[12];
  readExactly(fields, 12, "a calibrator record");
  std::int32_t const length = int32Of(fields + 8);
  std::uint64_t const left = bytesLeft();
  // Unlike the blob length, this one is signed, so negative values are caught before the
  // conversion to unsigned.
  if (length < 0 || static_cast<std::uint64_t>(length) > left) {
    QARN_THROW(boost::enable_error_info(std::runtime_error("Calibrator file " + quotedPath(filePath_) + ": calibrator record text length " +
                                                           std::to_string(length) + " is negative or exceeds the " +
                                                           std::to_string(left) + " bytes left in the file"))
               << tims::FilePathInfo(filePath_));
  }
  std::string read(static_cast<std::size_t>(length), '\0');
  readExactly(read.data(), static_cast<std::uint64_t>(length), "a calibrator record's text");
  first = int32Of(fields);
  second = int32Of(fields + 4);
  // Going through c_str() ends the text at its first zero byte: five stored bytes a, b, 0, c, d
  // give "ab".
  text.assign(read.c_str());
  return true;
}

// Hands out the header's number, which is not compared with the records in the file. Without an
// open file `count` is not written.
bool CCalibratorDataFile::GetNumCalibrators(int& count) const {
  if (open_) count = numCalibrators_;
  return open_;
}

// The header values stay in the object; GetNumCalibrators() stops handing out the count because
// open_ is false.
bool CCalibratorDataFile::Close() {
  file_.close();
  open_ = false;
  return true;
}

}  // namespace qarn::io::ami_reader
