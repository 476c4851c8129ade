#pragma once

// Walks through a chain of decorators (each wrapping the next through its decoratee) to find the
// HPC correction and the index-bounds checker, and rebuilds those two kinds around another model.

#include <calibration-core/transformation/decorators/i_calibration_transformator_hpc.hpp>
#include <calibration-core/transformation/decorators/i_calibration_transformator_index_bounds_checker.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <memory>
#include <vector>

namespace qarn::calibration::detail {

/// The transformation itself when it is an HPC decorator, else the first decoratee that is one,
/// stepping through decorators by read access; null when the walk reaches a transformation that is
/// not a decorator.
ICalibrationTransformatorHPC const* findHpcDecorator(ICalibrationTransformator const& transformator);

/// The same walk for the index-bounds checker, stepping by mutable access: a read-only decorator on
/// the way throws std::logic_error "ConstDecoratorBase has no mutable decoratee.".
ICalibrationTransformatorIndexBoundsChecker* findIndexBoundsChecker(ICalibrationTransformator& transformator);

/// The HPC decorators and index-bounds checkers of the chain, outermost first (read access).
std::vector<ICalibrationTransformator const*> carriedDecorators(ICalibrationTransformator const& transformator);

/// `model` wrapped in a new decorator for each of `decorators` (as carriedDecorators lists them),
/// innermost first, each taking the settings of the one it stands for.
std::unique_ptr<ICalibrationTransformator> wrapLike(std::unique_ptr<ICalibrationTransformator> model,
                                                    std::vector<ICalibrationTransformator const*> const& decorators);

}  // namespace qarn::calibration::detail
