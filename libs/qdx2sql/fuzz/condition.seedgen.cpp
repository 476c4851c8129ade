// Writes the seeds of the condition fuzz target: segment and spectrum conditions whose pools hold
// tables of every kind, calibrations and MS/MS parameters.

#include "hand_built_seeds.hpp"

int main(int argc, char** argv) {
  using namespace qdx_test;
  const KeyBytes key{0, 0, 0, 0};
  const std::vector<Bytes> segmentPool = {
      table(0x0001, 2, concat({valueEntryInt(1, 42), valueEntryDouble(2, 2.5)})),
      table(0x0002, 1, stringEntry(3, "abc")),
      table(0x0011, 1, typedEntry(4, 2, valuesOf(std::vector<std::int32_t>{1, 2}))),
      table(0x0012, 1, typedEntry(5, 1, valuesOf(std::vector<double>{0.5}))),
      table(0x0013, 1, typedEntry(6, 2, textBytes(std::string("x\0y\0", 4)))),
      table(0x000D, 1, valueEntryInt(1, 7), key),
      table(0x000E, 1, stringEntry(3, "keyed"), KeyBytes{1, 1, 0, 2}),
      table(0x0021, 1, typedEntry(4, 1, valuesOf(std::vector<std::int32_t>{9})), key),
      table(0x0022, 1, typedEntry(5, 1, valuesOf(std::vector<double>{1.5})), key),
      table(0x0023, 1, typedEntry(6, 1, textBytes(std::string("z\0", 2))), key)};
  const std::vector<Bytes> spectrumPool = {
      table(0x0001, 1, valueEntryInt(1, 3)), table(0x0002, 1, stringEntry(2, "mismatch")),
      calibrationBlock({1, 2, 3, 4}), msmsParameters({500.5f, 250.25f}),
      table(0x0013, 1, typedEntry(6, 1, textBytes(std::string("t\0", 2))))};
  return qdx_seeds::writeAll(argc, argv,
                             {{"segment", segmentCondition(1, segmentPool)},
                              {"spectrum", spectrumCondition(0, 1, spectrumPool)},
                              {"segment-empty", segmentCondition(2, {})}});
}
