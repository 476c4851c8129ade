/*
 * Declares six rt, mz and intensity bounds as parameters, reads them back into three closed
 * intervals and hands those out. One static table feeds getParameterDefinition, while
 * setParameters repeats its keys, so a renamed key has to change in both. process returns what
 * setParameters stored last, whatever the input is.
 */
#include <datastructures/make_extract_lcms_subset_parameters.hpp>

#include <boost/any.hpp>

#include <limits>

namespace qarn::algorithm {

namespace {

struct ParameterDeclaration {
  char const* key;
  char const* description;
  // The literal fixes the held type: 0.0 holds a double and 0.0f a float, in line with the types
  // setParameters asks for.
  boost::any defaultValue;
};

// The subset parameters in declaration order; upper defaults are the largest finite values.
ParameterDeclaration const* declarations(std::size_t& count) {
  static ParameterDeclaration const table[] = {
      {"rtLower", "lower bound for rt subset", 0.0},
      {"rtUpper", "upper bound for rt subset", std::numeric_limits<double>::max()},
      {"mzLower", "lower bound for mz subset", 0.0},
      {"mzUpper", "upper bound for mz subset", std::numeric_limits<double>::max()},
      {"intensityLower", "lower bound for intensity subset", 0.0f},
      {"intensityUpper", "upper bound for intensity subset", std::numeric_limits<float>::max()},
  };
  // The table is static, so the returned pointer stays valid after the call.
  count = std::size(table);
  return table;
}

// Double to float as IEEE rounding does it: values beyond the float range become infinities
// (the plain conversion leaves that case undefined).
float toFloat(double v) {
  // 1e39 becomes infinity and -1e39 minus infinity, while NaN fails both comparisons and reaches
  // the cast.
  constexpr double maxFloat = std::numeric_limits<float>::max();
  if (v > maxFloat) return std::numeric_limits<float>::infinity();
  if (v < -maxFloat) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

}  // namespace

void MakeExtractLcmsSubsetParameters::getParameterDefinition(qarn::mavo::IParameterSet& definition) {
  std::size_t count = 0;
  ParameterDeclaration const* table = declarations(count);
  for (std::size_t i = 0; i < count; ++i)
    definition.addParameter(table[i].key, table[i].description, table[i].defaultValue, false, nullptr);
}

void MakeExtractLcmsSubsetParameters::setParameters(qarn::mavo::IParameterSet const& parameters) {
  ClosedInterval<double> mz(parameters.getParameterValue<double>("mzLower"),
                            parameters.getParameterValue<double>("mzUpper"));
  // The double bounds become float; the largest double turns into +infinity.
  double const rtLower = parameters.getParameterValue<double>("rtLower");
  double const rtUpper = parameters.getParameterValue<double>("rtUpper");
  ClosedInterval<float> rt(toFloat(rtLower), toFloat(rtUpper));
  ClosedInterval<float> intensity(parameters.getParameterValue<float>("intensityLower"),
                                  parameters.getParameterValue<float>("intensityUpper"));
  // Stored only after all six reads, so an exception on the way keeps the earlier intervals whole.
  mz_ = mz;
  rt_ = rt;
  intensity_ = intensity;
}

void MakeExtractLcmsSubsetParameters::process(qarn::io::mavo::MsInputInfo const&, ClosedInterval<double>& mz,
                                              ClosedInterval<float>& rt, ClosedInterval<float>& intensity) const {
  mz = mz_;
  rt = rt_;
  intensity = intensity_;
}

}  // namespace qarn::algorithm
