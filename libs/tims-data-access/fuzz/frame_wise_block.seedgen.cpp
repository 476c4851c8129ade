// Writes the seeds of the frame_wise_block fuzz target: whole blocks from small generated acquisitions
// and the format's worked examples.

#include "seed_folder.hpp"

int main(int argc, char** argv) { return fuzz_support::copySeedFolder(argc, argv, "type2-block"); }
