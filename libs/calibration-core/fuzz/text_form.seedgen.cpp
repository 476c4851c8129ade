// Writes the seed texts of the text_form fuzz target into the folder given as the only argument:
// the text of one transformation of every model (fuzz/stored_forms_seeds.hpp) from this library's
// writer, and texts of the older versions the readers accept.

#include "stored_forms_seeds.hpp"

#include <calibration-core/serialization/transformation_text.hpp>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  using namespace qarn::calibration;
  std::string const dir = argv[1];
  std::vector<std::string> seeds;
  for (ICalibrationTransformatorPtr const& t : fuzzseeds::seedTransformations()) seeds.push_back(serializeToString(*t));
  std::string const tof = "V3.0CTOFCalibrationConstants 2000 0.25 150 400000 0 3 ";
  seeds.push_back("V1.0CCalibrator 1 1 " + tof);
  seeds.push_back("V2.0CCalibrator 1 1 -3 1 10 50000 " + tof);
  seeds.push_back("V1.0CCalibrator 7 1 V2.0CZELTCalibrationConstants " + tof +
                  "5 12040 192040 5000 50000 10 10 800 600 V1.0VectorDouble 5 0 0 0 1e-05 1.2e-06 V1.0VectorDouble 0 1 1 2 7 "
                  "V1.0VectorDouble 0 1.5 2.5 0 9");
  seeds.push_back("V1.0CCalibrator 6 1 V1.0CPSDCalibrationConstants " + tof +
                  "2 2000 1 900 1000 0 200000 V1.0VectorDouble 0 V1.0VectorDouble 0 V1.0VectorDouble 2 0.5 0.25 V1.0VectorDouble 2 1 0 "
                  "7 1 9");
  seeds.push_back("V1.0CCalibrator 3 1 V2.0CICRCalibrationConstants 0 -35 150000000 0 1001 4 0 100000 900000");
  int written = 0;
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    std::string const path = dir + "/text-" + std::to_string(i) + ".txt";
    if (!fuzzseeds::writeSeed(path, seeds[i].data(), seeds[i].size())) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    ++written;
  }
  std::printf("%d seeds\n", written);
  return 0;
}
