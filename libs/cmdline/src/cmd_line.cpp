/*
 * Parses a command line by offering each word to the registered options in list order until one
 * takes it. Options come in through add or xorAdd, which also keep the number of required options;
 * parse counts the required ones it meets and compares the two numbers at the end. Errors go
 * through handleException, which either throws them to the caller or lets the output report them
 * and ends the process with the status the output throws.
 */
#include <cmdline/cmd_line.hpp>

#include <cmdline/arg.hpp>
#include <cmdline/arg_exception.hpp>
#include <cmdline/exit_exception.hpp>
#include <cmdline/help_visitor.hpp>
#include <cmdline/ignore_rest_visitor.hpp>
#include <cmdline/std_output.hpp>
#include <cmdline/switch_arg.hpp>
#include <cmdline/version_visitor.hpp>
#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace TCLAPS {
namespace {

// Clears the process-wide ignore-rest state on every way out of a parse, so that "--" in
// one parse does not affect later parses or the configuration reader.
class IgnoreRestScope {
public:
  IgnoreRestScope() { Arg::ignoreRestRef() = false; }
  ~IgnoreRestScope() { Arg::ignoreRestRef() = false; }
  IgnoreRestScope(const IgnoreRestScope&) = delete;
  IgnoreRestScope& operator=(const IgnoreRestScope&) = delete;
};

// True for "-" followed by nothing but blank markers, which is what remains of a combined word
// such as "-ab" once both switches have overwritten their flags.
bool onlyBlankMarkers(const std::string& word) {
  if (word.empty() || word[0] != '-') return false;
  return std::all_of(word.begin() + 1, word.end(), [](char c) { return c == Arg::blankChar(); });
}

// std::exit does not unwind the stack, so destructors of local objects in the callers,
// IgnoreRestScope included, do not run.
[[noreturn]] void endProcess(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::exit(status);
}

}  // namespace

CmdLine::CmdLine(const std::string& message, char delimiter, const std::string& version, bool helpAndVersion)
    : message_(message), version_(version), delimiter_(delimiter), helpAndVersion_(helpAndVersion) {
  constructor();
}

CmdLine::~CmdLine() = default;

// The help and version visitors keep a plain pointer to this parser, so they must not be run after
// it is gone.
void CmdLine::constructor() {
  output_ = std::make_shared<StdOutput>();
  Arg::ignoreRestRef() = false;
  if (helpAndVersion_) {
    add(std::make_shared<SwitchArg>("h", "help", "Displays usage information and exits.", false,
                                    std::make_shared<HelpVisitor>(this)));
    add(std::make_shared<SwitchArg>("", "version", "Displays version information and exits.", false,
                                    std::make_shared<VersionVisitor>(this)));
  }
  add(std::make_shared<SwitchArg>("-", "ignore_rest", "Ignores the rest of the labeled arguments following this flag.",
                                  false, std::make_shared<IgnoreRestVisitor>()));
}

void CmdLine::add(std::shared_ptr<Arg> a) {
  if (!a) {
    // handleException can return when the output's failure() does not throw; the return below then
    // keeps the null pointer out of the list.
    handleException(ArgNullPtrException("NullPtrException", "undefined"));
    return;
  }
  for (const auto& existing : argList_)
    if (a->isEqual(*existing))
      handleException(SpecificationException("Argument with same flag/name already exists!", a->longID("val")));
  a->setDelimiter(delimiter_);
  a->addToList(argList_);
  // parse compares this total with the required options it has seen, so each required option must
  // be counted here exactly once.
  if (a->isRequired()) ++numRequired_;
}

void CmdLine::xorAdd(std::shared_ptr<Arg> a, std::shared_ptr<Arg> b) {
  std::vector<std::shared_ptr<Arg>> group{std::move(a), std::move(b)};
  xorAdd(group);
}

void CmdLine::xorAdd(std::vector<std::shared_ptr<Arg>>& group) {
  for (const auto& member : group)
    if (!member) handleException(ArgNullPtrException("NullPtrException", "undefined"));
  xorGroups_.push_back(group);
  for (const auto& member : group) {
    // Must come before add, which then counts every member as required: a group of three raises
    // numRequired_ by 3, the amount parse credits when one member is given.
    member->forceRequired();
    member->setRequireLabel("OR required");
    add(member);
  }
}

void CmdLine::parse(int argc, const char* const* argv) {
  std::vector<std::string> args;
  // A null entry becomes an empty word, which parse skips if no option takes it.
  for (int k = 0; k < argc; ++k) args.emplace_back(argv[k] != nullptr ? argv[k] : "");
  parse(args);
}

void CmdLine::parse(std::vector<std::string>& args) {
  IgnoreRestScope ignoreRestScope;
  try {
    if (args.empty()) {
      handleException(CmdLineParseException("No program name given", "undefined"));
      return;
    }
    progName_ = args.front();
    // With the program name removed, index 0 is the first word to be offered. The caller's vector
    // is changed by this.
    args.erase(args.begin());

    int requiredSeen = 0;
    for (int i = 0; static_cast<std::size_t>(i) < args.size(); ++i) {
      std::shared_ptr<Arg> taker;
      for (const auto& arg : argList_) {
        // The option may move i forward to consume its value from a following word, and may
        // rewrite words in args. The first option to accept ends the search.
        if (arg->processArg(&i, args)) {
          taker = arg;
          break;
        }
      }
      if (taker) {
        // Returning here skips the checks for required options, so asking for the version works
        // without them.
        if (taker->getName() == "version") return;
        if (taker->getName() == "help") endProcess(0);
        const std::vector<std::shared_ptr<Arg>>* group = nullptr;
        for (const auto& g : xorGroups_)
          if (std::find(g.begin(), g.end(), taker) != g.end()) {
            group = &g;
            break;
          }
        // With group {a, b}, giving a marks b through xorSet and credits 2. If b follows, a is set
        // without being merely marked, so the parse fails. The conflict check has to run before
        // the marking.
        if (group != nullptr) {
          for (const auto& member : *group)
            if (member != taker && member->isSet() && !member->isExclusiveSet())
              QARN_THROW(CmdLineParseException("Mutually exclusive argument already set!", member->toString()));
          for (const auto& member : *group)
            if (member != taker) member->xorSet();
          if (!taker->allowMore()) requiredSeen += static_cast<int>(group->size());
        } else if (taker->isRequired()) {
          ++requiredSeen;
        }
        continue;
      }
      const std::string& word = args[static_cast<std::size_t>(i)];
      // Words no option took are tolerated if they are empty, a lone "-", fully used switch words,
      // or come after the ignore-rest switch.
      if (word.empty() || word == "-" || onlyBlankMarkers(word) || Arg::ignoreRestRef()) continue;
      handleException(CmdLineParseException("Couldn't find match for argument", word));
    }
    // One plain required option and a group of two give numRequired_ 3. The plain option alone
    // yields 1, so something is missing; adding one group member yields 3. Giving the plain option
    // twice as well yields 4, which is too many.
    if (numRequired_ > requiredSeen) missingArgsException();
    if (numRequired_ < requiredSeen) handleException(CmdLineParseException("Too many arguments!", "undefined"));
  } catch (const ArgException& e) {
    // With handling off, an error raised by handleException inside the try block lands here and is
    // thrown again, this time out of parse.
    handleException(e);
  } catch (const ExitException& e) {
    if (handleExceptions_) endProcess(e.getExitStatus());
    QARN_THROW(ExitException(e.getExitStatus()));
  }
}

void CmdLine::handleException(const ArgException& e) {
  // A new ArgException is built from the three texts, so callers cannot catch the derived type
  // here.
  if (!handleExceptions_) QARN_THROW(ArgException(e.error(), e.argId(), e.typeDescription()));
  try {
    output_->failure(*this, e);
  } catch (const ExitException& exit) {
    endProcess(exit.getExitStatus());
  }
}

void CmdLine::missingArgsException() {
  int count = 0;
  std::string names;
  for (const auto& arg : argList_) {
    // A member that is only marked by xorSet counts as not given.
    if (arg->isRequired() && !(arg->isSet() && !arg->isExclusiveSet())) {
      names += arg->getName() + ", ";
      ++count;
    }
  }
  // Drops the trailing ", "; the length test covers an empty list.
  if (names.length() >= 2) names.erase(names.length() - 2);
  const std::string message = (count > 1 ? "Required arguments missing: " : "Required argument missing: ") + names;
  handleException(CmdLineParseException(message, "undefined"));
}

std::shared_ptr<CmdLineOutput> CmdLine::getOutput() const { return output_; }

void CmdLine::setOutput(std::shared_ptr<CmdLineOutput> output) {
  output_ = output ? std::move(output) : std::make_shared<StdOutput>();
}

std::string CmdLine::getVersion() const { return version_; }

std::string CmdLine::getProgramName() const { return progName_; }

const CmdLine::ArgList& CmdLine::getArgList() const { return argList_; }

const CmdLine::XorGroups& CmdLine::getXorHandler() const { return xorGroups_; }

char CmdLine::getDelimiter() const { return delimiter_; }

const std::string& CmdLine::getMessage() const { return message_; }

bool CmdLine::hasHelpAndVersion() const { return helpAndVersion_; }

// Prepares for another parse: registered options, groups, output and the required total are kept.
void CmdLine::reset() {
  for (const auto& arg : argList_) arg->reset();
  progName_.clear();
  Arg::ignoreRestRef() = false;
}

}  // namespace TCLAPS
