#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

// The errors of the older-format readers and of the cache built from them. Each carries its
// message only; the file concerned is attached as error information where a file is opened or
// walked (boost::errinfo_file_name).
namespace qarn::io {

/// A file or folder of the acquisition that does not exist or is not a regular file.
class Qdx2SqlFileNotFoundError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A file of the acquisition that exists but cannot be opened for reading.
class Qdx2SqlCannotOpenFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Bytes of an acquisition file that do not form what the format allows.
class Qdx2SqlFileFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A format error in the data of one spectrum: it also tells the file holding the damaged bytes
/// and the spectrum, for the texts of the events that report it.
class Qdx2SqlSpectrumFormatError : public Qdx2SqlFileFormatError {
 public:
  Qdx2SqlSpectrumFormatError(const std::string& message, std::string file, std::int64_t spectrum)
      : Qdx2SqlFileFormatError(message), file_(std::move(file)), spectrum_(spectrum) {}
  const std::string& file() const { return file_; }
  std::int64_t spectrum() const { return spectrum_; }

 private:
  std::string file_;
  std::int64_t spectrum_;
};

/// A spectrum's own stored calibration that cannot be read or gives no usable m/z axis.
class Qdx2SqlStoredCalibrationError : public Qdx2SqlSpectrumFormatError {
 public:
  using Qdx2SqlSpectrumFormatError::Qdx2SqlSpectrumFormatError;
};

/// The SQLite cache of an acquisition cannot be built, read or placed.
class Qdx2SqlCacheError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The calibration state asked for cannot be used with the acquisition.
class Qdx2SqlCalibrationStateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace qarn::io
