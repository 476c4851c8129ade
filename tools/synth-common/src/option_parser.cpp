/*
 * Walks the arguments once, left to right, and runs the matching callback from the table for each
 * option; the one bare argument becomes the output directory. Callbacks run at once, so some may
 * already have taken effect when a later argument throws.
 */
#include <synthcommon/option_parser.hpp>
#include <synthcommon/option_values.hpp>

#include <stdexcept>

namespace synthcommon {

bool parseArguments(const std::vector<std::string>& arguments, const OptionTable& table,
                    std::filesystem::path& output, const std::filesystem::path& seeds) {
  bool help = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    const bool option = a.size() > 2 && a.compare(0, 2, "--") == 0;
    if (option) {
      // Presets are matched on the whole text, before any '=' is split off. Index 0 is required,
      // so even a directory in front of a preset is refused.
      if (auto p = table.presets.find(a.substr(2)); p != table.presets.end()) {
        if (i != 0) {
          badOption(p->first, "must come first, before the options it is combined with");
        }
        p->second();
        continue;
      }
      std::string name = a.substr(2);
      std::string value;
      bool inlineValue = false;
      // Only the first '=' splits: --a=b=c gives name a and value b=c.
      if (const auto eq = name.find('='); eq != std::string::npos) {
        value = name.substr(eq + 1);
        name = name.substr(0, eq);
        inlineValue = true;
      }
      const auto f = table.flags.find(name);
      if (name == "help" || f != table.flags.end()) {
        if (inlineValue) {
          badOption(name, "takes no value");
        }
        if (name == "help") {
          help = true;
        } else {
          f->second();
        }
        continue;
      }
      auto v = table.valued.find(name);
      if (v == table.valued.end()) {
        throw std::invalid_argument("unknown option " + a + " (see --help)");
      }
      if (!inlineValue) {
        if (i + 1 >= arguments.size()) {
          badOption(name, "needs a value");
        }
        // The next argument is taken as it stands, even if it begins with dashes, and the
        // increment keeps it from being parsed again.
        value = arguments[++i];
      }
      v->second(name, value);
      continue;
    }
    if (!output.empty()) {
      throw std::invalid_argument("more than one output directory: " + output.string() + " and " + a);
    }
    output = a;
  }
  // Tested after the loop, so bad arguments still throw beside --help, but before the directory
  // check, so --help works alone.
  if (help) {
    return true;
  }
  if (output.empty() && seeds.empty()) {
    throw std::invalid_argument("no output directory given (see --help)");
  }
  return false;
}

// Both inserted texts must bring their own line ends.
std::string generalUsage(const std::string& presetLines, const std::string& seedsLine) {
  return "General:\n"
         "  --seed N                  random seed (default 1)\n"
         "  --threads N               worker threads, 0 = all cores (default 0)\n" +
         presetLines + "  --overwrite               replace an earlier acquisition and truth of the same name\n" +
         seedsLine + "  --help                    this text\n";
}

}  // namespace synthcommon
