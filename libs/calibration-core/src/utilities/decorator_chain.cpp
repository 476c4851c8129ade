/*
 * Searches a chain of transformation decorators from the outside in, and rebuilds its HPC and
 * index-bounds layers around another model. Every walk steps through GetInternalTransformator and
 * ends at the first transformation that is not a decorator. carriedDecorators and wrapLike form a
 * pair: the first lists the layers, the second puts equivalent ones round a new model.
 */
#include "utilities/decorator_chain.hpp"

#include <calibration-core/transformation/decorators/calibration_transformator_hpc.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_index_bounds_checker.hpp>
#include <calibration-core/utilities/remembered_cast.hpp>

namespace qarn::calibration::detail {

ICalibrationTransformatorHPC const* findHpcDecorator(ICalibrationTransformator const& transformator) {
  ICalibrationTransformator const* current = &transformator;
  while (true) {
    // The match is tested before stepping inward, so the outermost decorator of the kind wins.
    if (auto const* hpc = rememberedCast<ICalibrationTransformatorHPC const*>(current)) return hpc;
    auto const* decorator = rememberedCast<ICalibrationTransformatorDecorator const*>(current);
    if (decorator == nullptr) return nullptr;
    current = &decorator->GetInternalTransformator();
  }
}

ICalibrationTransformatorIndexBoundsChecker* findIndexBoundsChecker(ICalibrationTransformator& transformator) {
  ICalibrationTransformator* current = &transformator;
  while (true) {
    if (auto* checker = rememberedCast<ICalibrationTransformatorIndexBoundsChecker*>(current)) return checker;
    auto* decorator = rememberedCast<ICalibrationTransformatorDecorator*>(current);
    if (decorator == nullptr) return nullptr;
    current = &decorator->GetInternalTransformator();
  }
}

// The pointers are borrowed from the chain, so the list must not outlive transformator. Decorators
// of other kinds are stepped through but not listed.
std::vector<ICalibrationTransformator const*> carriedDecorators(ICalibrationTransformator const& transformator) {
  std::vector<ICalibrationTransformator const*> carried;
  ICalibrationTransformator const* current = &transformator;
  while (auto const* decorator = rememberedCast<ICalibrationTransformatorDecorator const*>(current)) {
    if (rememberedCast<ICalibrationTransformatorHPC const*>(current) != nullptr ||
        rememberedCast<ICalibrationTransformatorIndexBoundsChecker const*>(current) != nullptr) {
      carried.push_back(current);
    }
    current = &decorator->GetInternalTransformator();
  }
  return carried;
}

std::unique_ptr<ICalibrationTransformator> wrapLike(std::unique_ptr<ICalibrationTransformator> model,
                                                    std::vector<ICalibrationTransformator const*> const& decorators) {
  // The list runs from the outside in, so wrapping goes backwards to keep the nesting: for {HPC,
  // checker} the model is first put in a checker, then in the HPC decorator.
  for (auto it = decorators.rbegin(); it != decorators.rend(); ++it) {
    if (auto const* hpc = rememberedCast<ICalibrationTransformatorHPC const*>(*it)) {
      model = std::make_unique<Transformation::CalibrationTransformatorHPC>(std::move(model), *hpc);
    } else if (auto const* checker = rememberedCast<ICalibrationTransformatorIndexBoundsChecker const*>(*it)) {
      model = std::make_unique<Transformation::CalibrationTransformatorIndexBoundsChecker>(
          std::move(model), checker->GetLowerIndexBound(), checker->GetUpperIndexBound());
    }
  }
  return model;
}

}  // namespace qarn::calibration::detail
