// Writes the seeds of the scan_decoder fuzz target: LZF scan payloads of small generated
// acquisitions and the format's worked examples.

#include "seed_folder.hpp"

int main(int argc, char** argv) { return fuzz_support::copySeedFolder(argc, argv, "type1-scan"); }
