/*
 * Parses MGF text strictly into records and stops at the first deviation with an MgfFormatError
 * that carries the input's name and line. Parser::parse walks the stream line by line, take() uses
 * open_ to decide whether a line begins, ends or fills a record, and header() and peak() turn the
 * text into checked numbers. The record being filled is the last element of records_, and line_
 * serves both the error messages and the line numbers stored in the records.
 */
#include <featurescore/mgf_reader.hpp>

#include <charconv>
#include <cmath>
#include <fstream>

namespace featurescore {
namespace {

// Adjacent blanks yield empty fields and an empty text yields one empty field, so callers may read
// f[0] unchecked. "100.1  5" with two blanks gives "100.1", "" and "5", which peak() rejects at
// the empty intensity.
std::vector<std::string> splitOnBlanks(const std::string& text) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t blank = text.find(' ', start);
    fields.push_back(text.substr(start, blank - start));
    if (blank == std::string::npos) return fields;
    start = blank + 1;
  }
}

std::optional<double> number(const std::string& text) {
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it cannot use, so ptr != end is what rejects "12abc".
  // isfinite rejects "inf" and "nan", which from_chars accepts.
  if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

/// "0" (unknown: `charge` left empty), or digits then '+' or '-'. False on any other text.
bool chargeField(const std::string& text, std::optional<int>& charge) {
  charge.reset();
  if (text == "0") return true;
  // Leaves room for one to three digits and the sign: "12+" gives 12, "2-" gives -2, and "1000+"
  // is refused.
  if (text.size() < 2 || text.size() > 4) return false;
  const char sign = text.back();
  if (sign != '+' && sign != '-') return false;
  int value = 0;
  const char* end = text.data() + text.size() - 1;
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars takes a leading minus itself, so "-5+" is stopped by value <= 0; the test of the
  // first character refuses "05+".
  if (ec != std::errc() || ptr != end || value <= 0 || text.front() == '0') return false;
  charge = sign == '+' ? value : -value;
  return true;
}

bool isKey(const std::string& key) {
  if (key.empty() || key.front() < 'A' || key.front() > 'Z') return false;
  for (char c : key) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

/// "Cmpd <digits> ": a continuation line of a multi-peptide title.
bool isCompoundLine(const std::string& line) {
  if (line.size() < 7 || line.compare(0, 5, "Cmpd ") != 0 || line.back() != ' ') return false;
  for (std::size_t i = 5; i + 1 < line.size(); ++i) {
    if (line[i] < '0' || line[i] > '9') return false;
  }
  return true;
}

class Parser {
public:
  explicit Parser(const std::string& name) : name_(name) {}

  [[noreturn]] void fail(const std::string& problem) const { throw MgfFormatError(name_, line_, problem); }

  std::vector<MgfRecord> parse(std::istream& in) {
    std::string text;
    while (std::getline(in, text)) {
      ++line_;
      // getline succeeds on a last line without a line feed but sets eofbit, so input cut off
      // within a line is caught here. After a closing line feed the next getline extracts nothing
      // and the loop ends normally.
      if (in.eof()) fail("the last line does not end with a line feed");
      if (text.find('\r') != std::string::npos) fail("carriage return in the line");
      take(text);
    }
    if (in.bad()) fail("read error");
    if (open_) {
      // Points the error at the BEGIN IONS line instead of the end of the input.
      line_ = records_.back().beginLine;
      fail("the record begun here has no END IONS");
    }
    // A member is not moved implicitly on return; the explicit move avoids copying the records and
    // leaves the parser usable for one parse only.
    return std::move(records_);
  }

private:
  void take(const std::string& text) {
    if (!open_) {
      if (text != "BEGIN IONS") fail("\"" + text + "\" outside a record (expected BEGIN IONS)");
      records_.emplace_back();
      records_.back().beginLine = line_;
      open_ = true;
      return;
    }
    MgfRecord& r = records_.back();
    if (text == "END IONS") {
      open_ = false;
      return;
    }
    if (text == "BEGIN IONS") fail("BEGIN IONS inside the record begun on line " + std::to_string(r.beginLine));
    const std::size_t equals = text.find('=');
    if (isCompoundLine(text) || (equals != std::string::npos && isKey(text.substr(0, equals)))) {
      // Headers must precede the peaks of their record. A compound line obeys the same order but
      // is then dropped without being stored.
      if (!r.peaks.empty()) fail("header line after the peak lines");
      if (equals != std::string::npos && !isCompoundLine(text)) header(r, text.substr(0, equals), text.substr(equals + 1));
      return;
    }
    peak(r, text);
  }

  void header(MgfRecord& r, const std::string& key, const std::string& value) {
    r.headers.emplace_back(key, value);
    if (key == "PEPMASS") {
      const std::vector<std::string> f = splitOnBlanks(value);
      const auto mz = number(f[0]);
      if (f.size() > 3 || !mz || *mz <= 0.0 || (f.size() >= 2 && !number(f[1]))) {
        fail("PEPMASS \"" + value + "\" is not \"<m/z>[ <intensity>[ <charge>]]\"");
      }
      // PEPMASS may repeat within a record, unlike RTINSECONDS and CHARGE, so each entry keeps its
      // own line number.
      MgfPepmass p{*mz, std::nullopt, line_};
      if (f.size() == 3 && !chargeField(f[2], p.charge)) {
        fail("PEPMASS charge \"" + f[2] + "\" is not 0 or <n>+ / <n>-");
      }
      r.pepmass.push_back(p);
    } else if (key == "RTINSECONDS") {
      if (r.rtSeconds) fail("second RTINSECONDS line in the record");
      const auto rt = number(value);
      if (!rt) fail("RTINSECONDS \"" + value + "\" is not a number");
      r.rtSeconds = *rt;
    } else if (key == "CHARGE") {
      if (r.charge) fail("second CHARGE line in the record");
      // chargeField accepts "0" and leaves the charge empty; that is allowed for PEPMASS and peaks
      // but not here.
      if (!chargeField(value, r.charge) || !r.charge) fail("CHARGE \"" + value + "\" is not <n>+ or <n>-");
    }
  }

  void peak(MgfRecord& r, const std::string& text) {
    const std::vector<std::string> f = splitOnBlanks(text);
    if (f.size() < 2 || f.size() > 3) fail("\"" + text + "\" is neither a header line nor a peak line of 2 or 3 fields");
    const auto mz = number(f[0]);
    const auto intensity = number(f[1]);
    if (!mz || *mz <= 0.0) fail("peak m/z \"" + f[0] + "\" is not a positive number");
    if (!intensity || *intensity < 0.0) fail("peak intensity \"" + f[1] + "\" is not a number of at least 0");
    MgfPeak p{*mz, *intensity, std::nullopt};
    if (f.size() == 3 && !chargeField(f[2], p.charge)) fail("peak charge \"" + f[2] + "\" is not 0 or <n>+ / <n>-");
    r.peaks.push_back(p);
  }

  std::string name_;
  std::size_t line_ = 0;
  bool open_ = false;
  std::vector<MgfRecord> records_;
};

}  // namespace

std::vector<MgfRecord> parseMgf(std::istream& in, const std::string& name) { return Parser(name).parse(in); }

std::vector<MgfRecord> readMgf(const std::filesystem::path& file) {
  // Binary mode keeps carriage returns visible on platforms whose text mode would strip them, so
  // parse() can reject them.
  std::ifstream in(file, std::ios::binary);
  std::error_code ec;
  if (!in || std::filesystem::is_directory(file, ec)) throw std::runtime_error(file.string() + ": not a readable file");
  return parseMgf(in, file.string());
}

}  // namespace featurescore
