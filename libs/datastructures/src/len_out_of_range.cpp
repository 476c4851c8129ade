/*
 * Builds the std::out_of_range for two differing lengths without throwing it; lengths 3 and 5 end
 * the text with "3 != 5".
 */
#include <datastructures/len_out_of_range.hpp>

#include <string>

namespace qarn::iterators::details {

std::out_of_range create_len_out_of_range(std::size_t length, std::size_t referenceLength) {
  return std::out_of_range("Argument length differs from reference length: " + std::to_string(length) +
                           " != " + std::to_string(referenceLength));
}

}  // namespace qarn::iterators::details
