/*
 * Words the error messages for peaks out of order, with times written the same way under any
 * global locale.
 */
#include <cluster-deisotoping/store/peak_order_texts.hpp>

#include <locale>
#include <sstream>

namespace qarn::algorithm::cluster_deisotoping {

namespace {

// Default stream precision gives six significant digits, so 1234.567 reads 1234.57. Times closer
// than that can look equal in the message.
std::string secondsText(float seconds) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << seconds;
  return text.str();
}

}  // namespace

std::string rtFallsText(float before, float after) {
  return "the retention time falls from " + secondsText(before) + " s to " + secondsText(after) +
         " s: the frame (or spectrum) times of the acquisition do not ascend";
}

std::string mobilityRisesText(float rt) {
  return "the peaks at retention time " + secondsText(rt) +
         " s do not descend in mobility: several frames share that time, the frame times of the acquisition do not "
         "ascend";
}

}  // namespace qarn::algorithm::cluster_deisotoping
