/*
 * Converts points and boxes with an optional mobility to the Bg types and unites boxes. The 3D
 * conversions throw without a mobility, the 2D ones leave it out.
 */
#include <cluster-deisotoping/geometry.hpp>

#include <cluster-deisotoping/misc/helper.hpp>

#include <algorithm>

namespace qarn::algorithm::cluster_deisotoping {

BgPoint3D Point4D::point() const {
  if (!mobility) throwLogic("in Point4D::point: no mobility");
  return BgPoint3D(rt, mz, *mobility);
}

BgPoint2D Point4D::point2d() const { return BgPoint2D(rt, mz); }

BgBox3D Box3D::box3d() const {
  if (!mobility) throwLogic("in Box3D::box3d(): mobility not set");
  return BgBox3D(BgPoint3D(rt.lower, mz.lower, mobility->lower), BgPoint3D(rt.upper, mz.upper, mobility->upper));
}

BgBox2D Box3D::box2d() const { return BgBox2D(BgPoint2D(rt.lower, mz.lower), BgPoint2D(rt.upper, mz.upper)); }

Box3D& Box3D::operator|=(Box3D const& other) {
  // Tested before any bound changes, so a refused union leaves this box as it was.
  if (mobility.has_value() != other.mobility.has_value())
    throwLogic("Box3D::operator|=: both mobilities must be set or not set");
  // The result also covers a gap between the boxes: 1 to 2 with 4 to 5 gives 1 to 5.
  rt = {std::min(rt.lower, other.rt.lower), std::max(rt.upper, other.rt.upper)};
  mz = {std::min(mz.lower, other.mz.lower), std::max(mz.upper, other.mz.upper)};
  if (mobility)
    mobility = ClosedInterval<float>{std::min(mobility->lower, other.mobility->lower),
                                     std::max(mobility->upper, other.mobility->upper)};
  return *this;
}

}  // namespace qarn::algorithm::cluster_deisotoping
