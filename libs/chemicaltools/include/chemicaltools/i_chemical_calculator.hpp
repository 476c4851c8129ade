/*
 * Abstract, stateless interface through which callers ask about a sum formula without depending on
 * the class that computes the answer. Apart from the mass-to-m/z conversion, each query takes the
 * formula text anew, so no call has to precede another.
 */
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qarn::algorithm {

/// Questions about a sum formula given as text: masses (optionally as m/z at a charge), ratios and
/// counts of elements, elemental analysis, isotope pattern and validity.
class IChemicalCalculator {
public:
  using ElementalAnalysis = std::vector<std::pair<std::string, double>>;

  // Virtual so that deleting an implementation through a pointer to this interface runs the
  // derived destructor.
  virtual ~IChemicalCalculator() = default;

  virtual double calculateMZ(double mass, std::int32_t charge) const = 0;
  virtual bool validFormula(std::string const& formula) const = 0;
  virtual double averageMass(std::string const& formula, std::int32_t charge) const = 0;
  virtual double monoisotopicMass(std::string const& formula, std::int32_t charge) const = 0;
  virtual double lowestMass(std::string const& formula, std::int32_t charge) const = 0;
  virtual std::int32_t integerAverageMass(std::string const& formula) const = 0;
  virtual std::int32_t nominalMass(std::string const& formula) const = 0;
  virtual float ratio(std::string const& formula, std::string const& first, std::string const& second) const = 0;
  // A float holds whole numbers exactly only up to 16,777,216; a count of 16,777,217 would come
  // back as 16,777,216.
  virtual float atomCount(std::string const& formula, std::string const& symbol) const = 0;
  virtual void isotopePattern(std::string const& formula, std::vector<double>& masses, std::vector<double>& intensities,
                              std::vector<std::string>& formulas, std::int32_t charge, double threshold,
                              double resolution) const = 0;
  // Overriding just one overload in a derived class hides the other from calls made through that
  // class, unless a using-declaration brings it back.
  virtual void isotopePattern(std::string const& formula, std::vector<double>& masses, std::vector<double>& intensities,
                              std::int32_t charge, double threshold, double resolution) const = 0;
  virtual void elementalAnalysis(std::string const& formula, ElementalAnalysis& analysis) const = 0;
};

}  // namespace qarn::algorithm
