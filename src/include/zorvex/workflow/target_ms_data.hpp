#pragma once

namespace qarn::zvx {

/// The kind of data a feature-finder run is built for, fixed for the life of its top-level
/// workflow. Where a choice tests for Ms3d alone, every other value takes the 4D variant.
enum TargetMsData {
  Ms3d = 0,  ///< LC-MS data of the older analysis format: the 3D feature finder ("ZvxWorkflow")
  Ms4d = 1   ///< trapped-ion-mobility data of the frame store: the 4D feature finder ("PeltaWorkflow")
};

}  // namespace qarn::zvx
