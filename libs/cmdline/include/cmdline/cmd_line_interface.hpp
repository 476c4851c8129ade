/*
 * Declares the parser as pure virtual calls over shared option handles, so code that writes usage
 * texts or reacts to options needs no concrete parser type. Options and groups enter through add
 * and xorAdd before parse works on them.
 */
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace TCLAPS {

class Arg;
class CmdLineOutput;

/// What the output and the visitors see of the parser.
class CmdLineInterface {
public:
  using ArgList = std::list<std::shared_ptr<Arg>>;
  using XorGroups = std::vector<std::vector<std::shared_ptr<Arg>>>;

  virtual ~CmdLineInterface();

  virtual void add(std::shared_ptr<Arg> a) = 0;
  virtual void xorAdd(std::shared_ptr<Arg> a, std::shared_ptr<Arg> b) = 0;
  virtual void xorAdd(std::vector<std::shared_ptr<Arg>>& group) = 0;
  virtual void parse(int argc, const char* const* argv) = 0;
  virtual std::shared_ptr<CmdLineOutput> getOutput() const = 0;
  virtual void setOutput(std::shared_ptr<CmdLineOutput> output) = 0;
  virtual std::string getVersion() const = 0;
  virtual std::string getProgramName() const = 0;
  // This and the other reference getters return views that must not outlive the parser.
  virtual const ArgList& getArgList() const = 0;
  virtual const XorGroups& getXorHandler() const = 0;
  virtual char getDelimiter() const = 0;
  virtual const std::string& getMessage() const = 0;
  virtual bool hasHelpAndVersion() const = 0;
  virtual void reset() = 0;
};

}  // namespace TCLAPS
