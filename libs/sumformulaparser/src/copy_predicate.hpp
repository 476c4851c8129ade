#pragma once

#include <sumformulaparser/sum_formula_types.hpp>

#include <boost/regex.hpp>

#include <array>
#include <memory>
#include <string>

namespace qarn::sumformula::detail {

using TextMatch = boost::match_results<std::string::const_iterator>;

/// Grammar callback: turns one match of a grammar into a token of its list.
class ICopyPred {
 public:
  virtual bool operator()(TextMatch const& match) const = 0;
  virtual ~ICopyPred() = default;
};

/// Callback of the chemical-formula grammar (MIXEDMODE).
class CopyPredChemicalFormula : public ICopyPred {
 public:
  explicit CopyPredChemicalFormula(SymbolCountList* tokens);
  bool operator()(TextMatch const& match) const override;

 private:
  SymbolCountList* tokens_;
  // Texts of sub-matches 0 to 26 of the current match; an unmatched group gives "". Allocated once
  // per parse and reused for every match.
  mutable std::array<std::string, 50> scratch_;
};

/// Callback of the single-letter-code and variables-only grammars.
class CopyPredSingleLetterCode : public ICopyPred {
 public:
  explicit CopyPredSingleLetterCode(SymbolCountList* tokens);
  bool operator()(TextMatch const& match) const override;

 private:
  SymbolCountList* tokens_;
};

/// Copyable handle of one callback: the scan takes its callback by value, and every copy feeds the
/// same token list.
class CopyPredicate {
 public:
  explicit CopyPredicate(std::shared_ptr<ICopyPred> pred) : pred_(std::move(pred)) {}
  bool operator()(TextMatch const& match) const { return (*pred_)(match); }

 private:
  std::shared_ptr<ICopyPred> pred_;
};

/// The callback for grammar `type` bound to `tokens`; empty for a type other than 1 to 3.
std::shared_ptr<CopyPredicate> CopyPredicateFactory(SYMBOLTYPE type, SymbolCountList& tokens);

/// Appends the token of an empty match, (empty text, 1). Empty tokens only matter as the last
/// token (a following bare number or definition changes it) and are dropped later, so an empty
/// token that is already last is reset instead of adding another one: runs of unreadable
/// characters cost no memory.
void appendEmptyToken(SymbolCountList& tokens);

/// Value of a charge text such as "^2+" (2) or "^3-" (-3): the text is split at "^", "+" and "-";
/// "-" negates, every other piece multiplies by its absolute decimal value.
double chargeValue(std::string const& text);

}  // namespace qarn::sumformula::detail
