// Writes the seeds of the quick_info fuzz target: extra files with MS1 and MS/MS records, with
// and without calibration bytes.

#include "hand_built_seeds.hpp"

int main(int argc, char** argv) {
  using namespace qdx_test;
  QuickInfo ms1;
  QuickInfo msms;
  msms.spectrum = 2;
  msms.key.msLevel = 1;
  msms.parents = {650.25f};
  msms.calibration = {1, 2, 3, 4, 5, 6, 7, 8};
  const Bytes head = concat({plainBlock(0x4001), plainBlock(0x7003), plainBlock(0x7004)});
  return qdx_seeds::writeAll(
      argc, argv,
      {{"two-records", concat({head, container(quickInfoEntry(ms1)), container(quickInfoEntry(msms, 16))})},
       {"one-record", concat({plainBlock(0x7004), container(quickInfoEntry(msms))})}});
}
