/*
 * Registers handlers that write parsed values straight into the caller's variables, which must
 * outlive the table.
 */
#include <synthcommon/command_line.hpp>

#include <synthcommon/option_values.hpp>

namespace synthcommon {

void addGeneralOptions(OptionTable& table, GeneralOptions general, std::filesystem::path& seeds) {
  // Captures the field's own address, since `general` is gone once this function returns.
  table.valued["seed"] = [seed = &general.seed](auto& k, auto& v) { *seed = parseInteger<std::uint64_t>(k, v); };
  table.valued["threads"] = [threads = &general.threads](auto& k, auto& v) { *threads = parseInteger<unsigned>(k, v); };
  // Capturing by reference holds here because `seeds` already refers to the caller's path.
  table.valued["seeds"] = [&seeds](auto&, auto& v) { seeds = v; };
  table.flags["overwrite"] = [overwrite = &general.overwrite] { *overwrite = true; };
}

}  // namespace synthcommon
