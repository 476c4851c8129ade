/*
 * Finds the nearest key by normalising both sides, then letting a cheap length check decide which
 * keys are worth an edit-distance table, whose cost grows with the product of both lengths.
 */
#include <config-file/closest_key.hpp>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <limits>
#include <vector>

namespace qarn::cmdline {
namespace {

std::string normalised(std::string const& name) {
  // Dashes are trimmed only in front; one at the end stays part of the name.
  std::size_t begin = name.find_first_not_of(" \t-");
  if (begin == std::string::npos) return {};
  std::size_t const end = name.find_last_not_of(" \t");
  std::string text = name.substr(begin, end + 1 - begin);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

/// Edits from `a` to `b` (optimal string alignment: insert, drop, replace, swap two neighbours).
std::size_t editDistance(std::string const& a, std::string const& b) {
  std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t const cost = a[i - 1] == b[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      // A swap looks two rows back, hence the third row: "enabel" to "enable" costs 1, not 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) current[j] = std::min(current[j], before[j - 2] + 1);
    }
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[b.size()];
}

}  // namespace

std::string closestKey(std::string const& name, std::vector<std::string> const& keys) {
  std::string const wanted = normalised(name);
  if (wanted.empty()) return {};
  // A 5-letter name allows 5/4 = 1 edit; 23 letters give 5, capped at 3.
  std::size_t const limit = std::clamp<std::size_t>(wanted.size() / 4, 1, 3);
  std::string best;
  std::size_t bestDistance = std::numeric_limits<std::size_t>::max();
  for (auto const& key : keys) {
    std::string const candidate = normalised(key);
    if (candidate.empty()) continue;
    std::size_t const lengthGap = candidate.size() > wanted.size() ? candidate.size() - wanted.size() : wanted.size() - candidate.size();
    // The distance is never below the length gap, so no match is lost.
    if (lengthGap > limit) continue;
    std::size_t const distance = editDistance(wanted, candidate);
    // Strictly less, so the earlier key wins a tie.
    if (distance <= limit && distance < bestDistance) {
      best = key;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace qarn::cmdline
