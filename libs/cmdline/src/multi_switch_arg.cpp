/*
 * Implements a switch that counts its occurrences instead of refusing a repeat. Whole-word matches
 * and letters inside a combined word such as "-vvv" both feed count_, which can be reset to its
 * initial value or printed as that many entries.
 */
#include <cmdline/multi_switch_arg.hpp>

#include <cmdline/arg_printer.hpp>
#include <cmdline/visitor.hpp>

namespace TCLAPS {

MultiSwitchArg::MultiSwitchArg(const std::string& flag, const std::string& name, const std::string& description,
                               int initialCount, std::shared_ptr<Visitor> visitor)
    : SwitchArg(flag, name, description, false, std::move(visitor)), count_(initialCount), defaultCount_(initialCount) {}

bool MultiSwitchArg::processArg(int* i, std::vector<std::string>& args) {
  if (ignoreable_ && ignoreRestRef()) return false;
  std::string& word = args[static_cast<std::size_t>(*i)];
  if (argMatches(word)) {
    // alreadySet_ is recorded but not tested, which is what lets the option be repeated.
    ++count_;
    alreadySet_ = true;
    if (visitor_) visitor_->visit();
    return true;
  }
  // Each successful call blanks one letter of the word, so the loop ends once this flag's letters
  // are used up: "-vvv" adds 1 here and 2 in the loop. The visitor runs once for the whole word.
  if (combinedSwitchesMatch(word)) {
    alreadySet_ = true;
    ++count_;
    while (combinedSwitchesMatch(word)) ++count_;
    if (visitor_) visitor_->visit();
    // Returning false leaves the word open to other switches whose letters may still be in it.
    return false;
  }
  return false;
}

std::string MultiSwitchArg::shortID(const std::string& valueId) const { return Arg::shortID(valueId) + " ... "; }

std::string MultiSwitchArg::longID(const std::string& valueId) const {
  return Arg::longID(valueId) + "  (accepted multiple times)";
}

void MultiSwitchArg::reset() { count_ = defaultCount_; }

void MultiSwitchArg::printMe() const {
  if (!printer_) return;
  for (int k = 0; k < count_; ++k) printer_->print(name_, "");
}

}  // namespace TCLAPS
