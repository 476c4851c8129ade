// zvx-feature-score: scores a ".features" result file (and optionally an MGF file) against the
// truth that tdf-synth planted.
#include <featurescore/scorer.hpp>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  return featurescore::runScorer(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
