/*
 * Builds a command line option for each visible parameter of a tree, with the parameter's current
 * value as the default, and copies the option values back into a tree. The constructor finds the
 * option type by probing the type held in the boost::any. The map shares ownership of the options
 * with it, so fill sees whatever a parser has stored in them since. The tree given to fill needs
 * the keys of the tree used for construction.
 */
#pragma once

#include <cmdline/cmd_line.hpp>
#include <cmdline/switch_arg.hpp>
#include <cmdline/value_arg.hpp>

#include <parameters/parameter_set.hpp>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace configtest {

/// One value option per visible parameter of a tree, named by its dotted key, as the program's
/// command line builds them; and the way back from the options into the tree.
class TreeOptions {
public:
  TreeOptions(qarn::mavo::ParameterSet const& tree, TCLAPS::CmdLine& cmd) {
    for (auto const& key : tree.getKeys()) {
      auto const* p = tree.getParameterObject(key);
      if (p->isHidden()) continue;
      auto arg = makeArg(key, p->getValue());
      cmd.add(arg);
      args_[key] = arg;
    }
  }

  void fill(qarn::mavo::ParameterSet& tree) const {
    for (auto const& [key, arg] : args_) tree.setParameterValue(key, arg->getValueAny());
  }

private:
  template <class T>
  static bool tryMake(std::string const& key, boost::any const& v, std::shared_ptr<TCLAPS::Arg>& out) {
    // The pointer form of any_cast gives null on a mismatch, so the next type can be tried; an int
    // never matches double.
    if (auto const* x = boost::any_cast<T>(&v)) {
      out = std::make_shared<TCLAPS::ValueArg<T>>("", key, "d", false, *x, "val");
      return true;
    }
    return false;
  }

  template <class E>
  static bool tryMakeFamily(std::string const& key, boost::any const& v, std::shared_ptr<TCLAPS::Arg>& out) {
    // The first hit ends the chain.
    return tryMake<E>(key, v, out) || tryMake<std::vector<E>>(key, v, out) ||
           tryMake<std::vector<std::vector<E>>>(key, v, out);
  }

  static std::shared_ptr<TCLAPS::Arg> makeArg(std::string const& key, boost::any const& v) {
    std::shared_ptr<TCLAPS::Arg> out;
    if (tryMakeFamily<bool>(key, v, out) || tryMakeFamily<int>(key, v, out) || tryMakeFamily<float>(key, v, out) ||
        tryMakeFamily<double>(key, v, out) || tryMakeFamily<std::string>(key, v, out))
      return out;
    ADD_FAILURE() << "no option type for " << key;
    return nullptr;
  }

  std::map<std::string, std::shared_ptr<TCLAPS::Arg>> args_;
};

}  // namespace configtest
