/*
 * Implements an on/off option that takes no value. A word matches either as a whole or as one
 * letter of a combined word such as "-ab", where used letters are overwritten with a blank marker
 * so that several switches can share the word. Both ways lead to commonProcessing, which refuses
 * repeats, flips the value and runs the visitor.
 */
#include <cmdline/switch_arg.hpp>

#include <cmdline/arg_exception.hpp>
#include <cmdline/arg_printer.hpp>
#include <cmdline/visitor.hpp>
#include <qarn/diag/throw.hpp>

namespace TCLAPS {

SwitchArg::SwitchArg(const std::string& flag, const std::string& name, const std::string& description,
                     bool defaultValue, std::shared_ptr<Visitor> visitor)
    : Arg(flag, name, description, false, false, std::move(visitor)), value_(defaultValue), default_(defaultValue) {}

// Changes word on success: the first matching letter is blanked. One call uses up one letter, so a
// second successful call on the same word means the flag was repeated.
bool SwitchArg::combinedSwitchesMatch(std::string& word) {
  if (!word.empty() && word[0] != '-') return false;
  if (word.compare(0, 2, "--") == 0) return false;
  // A word containing the delimiter carries a value and cannot be a group of switches.
  if (word.find(delimiter_) != std::string::npos) return false;
  for (std::size_t i = 1; i < word.length(); ++i) {
    if (!flag_.empty() && word[i] == flag_[0] && flag_[0] != '-') {
      word[i] = blankChar();
      return true;
    }
  }
  return false;
}

void SwitchArg::commonProcessing() {
  if (xorSet_) QARN_THROW(CmdLineParseException("Mutually exclusive argument already set!", toString()));
  if (alreadySet_) QARN_THROW(CmdLineParseException("Argument already set!", toString()));
  // Flipping rather than setting true lets a switch with default true be turned off. The checks
  // come first, so a refused repeat leaves the value alone, and the visitor runs last, when the
  // option is already set.
  value_ = !value_;
  alreadySet_ = true;
  if (visitor_) visitor_->visit();
}

bool SwitchArg::processArg(int* i, std::vector<std::string>& args) {
  if (ignoreable_ && ignoreRestRef()) return false;
  std::string& word = args[static_cast<std::size_t>(*i)];
  if (argMatches(word)) {
    commonProcessing();
    return true;
  }
  if (combinedSwitchesMatch(word)) {
    // Tested before commonProcessing, so "-aa" fails with the value still unchanged.
    if (combinedSwitchesMatch(word)) QARN_THROW(CmdLineParseException("Argument already set!", toString()));
    commonProcessing();
    // The word is finished once every letter is blanked. For "-ab", switch a returns false because
    // b remains, and switch b then returns true.
    for (std::size_t k = 1; k < word.length(); ++k)
      if (word[k] != blankChar()) return false;
    return true;
  }
  return false;
}

bool SwitchArg::processArg(const std::string& word) {
  if (!argMatches(word)) return false;
  commonProcessing();
  return true;
}

void SwitchArg::reset() {
  Arg::reset();
  value_ = default_;
}

// Prints according to the value, not to whether the option was given, so an untouched switch with
// default true is printed.
void SwitchArg::printMe() const {
  if (value_ && printer_) printer_->print(name_, "");
}

}  // namespace TCLAPS
