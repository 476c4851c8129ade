// Writes the seeds of the var_table fuzz target: one table of every kind.

#include "hand_built_seeds.hpp"

int main(int argc, char** argv) {
  using namespace qdx_test;
  const KeyBytes key{1, 1, 0, 2};
  const Bytes values = concat({valueEntryInt(1, 42), valueEntryDouble(2, 2.5)});
  const Bytes strings = concat({stringEntry(3, "abc", 2), stringEntry(4, "")});
  const Bytes ints = concat({typedEntry(5, 2, valuesOf(std::vector<std::int32_t>{1, 2})), typedEntry(6, 0, {})});
  const Bytes doubles = typedEntry(7, 1, valuesOf(std::vector<double>{0.5}));
  const Bytes texts = typedEntry(8, 3, textBytes(std::string("a\0\0b\0", 5)));
  return qdx_seeds::writeAll(
      argc, argv,
      {{"values", table(0x0001, 2, values)},        {"values-key", table(0x000D, 2, values, key)},
       {"strings", table(0x0002, 2, strings)},      {"strings-key", table(0x000E, 2, strings, key)},
       {"ints", table(0x0011, 2, ints)},            {"ints-key", table(0x0021, 2, ints, key)},
       {"doubles", table(0x0012, 1, doubles)},      {"doubles-key", table(0x0022, 1, doubles, key)},
       {"texts", table(0x0013, 1, texts)},          {"texts-key", table(0x0023, 1, texts, key)},
       {"descriptions", varDescTable({varDescEntry(1, 5, 0, {"Perm", "Group", "Name", "", "%d", "s"}),
                                      varDescEntry(2, 11, 1, {"Other"})})}});
}
