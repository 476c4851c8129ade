#pragma once

#include <streambuf>
#include <string>
#include <string_view>

namespace qarn::zvx {

/// A stream buffer that collects everything written to it in memory, so that a record can be
/// assembled completely before any of it reaches a file. clear() keeps the capacity: a buffer
/// that is reused allocates nothing once it has held its largest record.
class RecordBuffer : public std::streambuf {
public:
  std::string_view view() const { return text_; }
  void clear() { text_.clear(); }

protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) text_.push_back(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(char const* s, std::streamsize n) override {
    text_.append(s, static_cast<std::size_t>(n));
    return n;
  }

private:
  std::string text_;
};

}  // namespace qarn::zvx
