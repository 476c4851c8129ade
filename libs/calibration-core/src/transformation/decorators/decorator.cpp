/*
 * Implements the common core of transformators that wrap another transformator. DecoratorBase
 * holds the wrapped object by shared pointer, refuses a null one and gives const access to it.
 * Decorator adds mutable access and deep copying, while ConstDecorator turns mutable access into
 * an exception. The two forwarders reach the wrapped object through GetInternalTransformator and
 * pass calls on with their arguments unchanged, so a concrete decorator needs to override just the
 * operations it alters.
 */
#include <calibration-core/transformation/decorators/decorator.hpp>

#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/utilities/remembered_cast.hpp>

#include <boost/throw_exception.hpp>

#include <stdexcept>

namespace qarn::calibration::Transformation {

namespace detail {

template <class P>
DecoratorBase<P>::DecoratorBase(P decoratee) : decoratee_(std::move(decoratee)) {
  // Tests the member and not the parameter, which has already been moved from and is empty by now.
  if (!decoratee_) BOOST_THROW_EXCEPTION(std::invalid_argument("Decorator needs non-null decoratee."));
}

// Repeats the null check of the constructor on each access, so an empty pointer ends in an
// exception and not in an undefined dereference. The reference stays valid only as long as some
// shared pointer keeps the decoratee alive.
template <class P>
ICalibrationTransformator const& DecoratorBase<P>::GetInternalTransformator() const {
  if (!decoratee_) BOOST_THROW_EXCEPTION(std::invalid_argument("Currently no internal transformator available."));
  return *decoratee_;
}

// Walks down a chain of decorators to the innermost transformator and returns its mode. With A
// wrapping B wrapping C, A finds that B is a decorator and asks it, B finds that C is not one, and
// the result is C.GetCalibMode(). The GetCalibMode of B is not consulted on the way.
template <class P>
int DecoratorBase<P>::GetInternalTransformatorCalibMode() const {
  ICalibrationTransformator const& inner = GetInternalTransformator();
  // The pointer form of the cast gives null for a transformator that is no decorator, which is
  // what ends the recursion.
  if (auto const* decorator = rememberedCast<ICalibrationTransformatorDecorator const*>(&inner)) {
    return decorator->GetInternalTransformatorCalibMode();
  }
  return inner.GetCalibMode();
}

// The member templates are defined in this source file, so other translation units can link only
// against the pointer types instantiated here. A further pointer type needs its own line.
template class DecoratorBase<boost::shared_ptr<ICalibrationTransformator>>;
template class DecoratorBase<boost::shared_ptr<ICalibrationTransformator const>>;

}  // namespace detail

namespace {

// Clones the wrapped object and hands ownership of the clone to a shared pointer. The source is
// const, so the const accessor is used, and a source without a decoratee throws before anything is
// cloned.
boost::shared_ptr<ICalibrationTransformator> deepCopyOfDecoratee(Decorator const& source) {
  return boost::shared_ptr<ICalibrationTransformator>(clone(source.GetInternalTransformator()).release());
}

}  // namespace

// Takes a share in the decoratee and makes no copy: a caller who keeps the pointer sees changes
// made through this decorator, and the reverse.
Decorator::Decorator(boost::shared_ptr<ICalibrationTransformator> decoratee) : DecoratorBase(std::move(decoratee)) {}

// Unlike construction from a pointer, copying a decorator clones the decoratee, so a setter called
// on the copy cannot change the original.
Decorator::Decorator(Decorator const& other) : DecoratorBase(deepCopyOfDecoratee(other)) {}

ICalibrationTransformator& Decorator::GetInternalTransformator() {
  if (!decorateePtr()) BOOST_THROW_EXCEPTION(std::invalid_argument("Currently no internal transformator available."));
  return *decorateePtr();
}

ConstDecorator::ConstDecorator(boost::shared_ptr<ICalibrationTransformator const> decoratee)
    : DecoratorBase(std::move(decoratee)) {}

// Overload resolution picks this version for any non-const ConstDecorator, even if the caller only
// wants to read. Such callers must go through a const reference to reach the decoratee.
ICalibrationTransformator& ConstDecorator::GetInternalTransformator() {
  BOOST_THROW_EXCEPTION(std::logic_error("ConstDecoratorBase has no mutable decoratee."));
}

// ConstMethodsForwarder: every operation is the decoratee's.

#define QARN_FORWARD(...) return GetInternalTransformator().__VA_ARGS__

// These methods are const, so the macro resolves to the const accessor and also works where
// mutable access throws. Its return statement fits the void methods too, since C++ allows
// returning a void expression from them.
int ConstMethodsForwarder::GetStrategyID() const { QARN_FORWARD(GetStrategyID()); }
double ConstMethodsForwarder::GetIndexOffset() const { QARN_FORWARD(GetIndexOffset()); }
boost::shared_ptr<ICalibrationConstantsFunctional> ConstMethodsForwarder::GetFunctionalConstants() const {
  QARN_FORWARD(GetFunctionalConstants());
}
boost::shared_ptr<ICalibrationConstantsPhysical> ConstMethodsForwarder::GetPhysicalConstants() const {
  QARN_FORWARD(GetPhysicalConstants());
}
boost::shared_ptr<IMeasurementModeInfo> ConstMethodsForwarder::GetMeasurementModeInfo() const {
  QARN_FORWARD(GetMeasurementModeInfo());
}
// Asks the direct decoratee only, in contrast to GetInternalTransformatorCalibMode, which descends
// to the innermost one.
int ConstMethodsForwarder::GetCalibMode() const { QARN_FORWARD(GetCalibMode()); }

double ConstMethodsForwarder::MassToRaw(double mass) const { QARN_FORWARD(MassToRaw(mass)); }
// Vector overloads go to the decoratee as one call and do not loop over the scalar overload here.
// A decorator that overrides only the scalar MassToRaw would therefore still deliver the
// decoratee's values for vectors; the same holds for the other conversions.
void ConstMethodsForwarder::MassToRaw(std::vector<double> const& masses, std::vector<double>& raws) const {
  QARN_FORWARD(MassToRaw(masses, raws));
}
void ConstMethodsForwarder::MassToRaw(std::vector<double>& values) const { QARN_FORWARD(MassToRaw(values)); }
double ConstMethodsForwarder::RawToMass(double raw) const { QARN_FORWARD(RawToMass(raw)); }
void ConstMethodsForwarder::RawToMass(std::vector<double> const& raws, std::vector<double>& masses) const {
  QARN_FORWARD(RawToMass(raws, masses));
}
void ConstMethodsForwarder::RawToMass(std::vector<double>& values) const { QARN_FORWARD(RawToMass(values)); }
int ConstMethodsForwarder::MassToIndex(double mass) const { QARN_FORWARD(MassToIndex(mass)); }
void ConstMethodsForwarder::MassToIndex(std::vector<double> const& masses, std::vector<int>& indices) const {
  QARN_FORWARD(MassToIndex(masses, indices));
}
double ConstMethodsForwarder::MassToDIndex(double mass) const { QARN_FORWARD(MassToDIndex(mass)); }
void ConstMethodsForwarder::MassToDIndex(std::vector<double> const& masses, std::vector<double>& dIndices) const {
  QARN_FORWARD(MassToDIndex(masses, dIndices));
}
void ConstMethodsForwarder::MassToDIndex(std::vector<double>& values) const { QARN_FORWARD(MassToDIndex(values)); }
double ConstMethodsForwarder::DIndexToMass(double dIndex) const { QARN_FORWARD(DIndexToMass(dIndex)); }
void ConstMethodsForwarder::DIndexToMass(std::vector<double> const& dIndices, std::vector<double>& masses) const {
  QARN_FORWARD(DIndexToMass(dIndices, masses));
}
void ConstMethodsForwarder::DIndexToMass(std::vector<double>& values) const { QARN_FORWARD(DIndexToMass(values)); }
double ConstMethodsForwarder::IndexToMass(int index) const { QARN_FORWARD(IndexToMass(index)); }
void ConstMethodsForwarder::IndexToMass(std::vector<int> const& indices, std::vector<double>& masses) const {
  QARN_FORWARD(IndexToMass(indices, masses));
}
void ConstMethodsForwarder::IndexToMass(int first, int last, std::vector<double>& masses) const {
  QARN_FORWARD(IndexToMass(first, last, masses));
}
double ConstMethodsForwarder::IndexWidthToMass(double mass, double indexWidth) const {
  QARN_FORWARD(IndexWidthToMass(mass, indexWidth));
}
double ConstMethodsForwarder::MassWidthToIndex(double mass, double massWidth) const {
  QARN_FORWARD(MassWidthToIndex(mass, massWidth));
}
double ConstMethodsForwarder::IndexToRaw(int index) const { QARN_FORWARD(IndexToRaw(index)); }
void ConstMethodsForwarder::IndexToRaw(std::vector<int> const& indices, std::vector<double>& raws) const {
  QARN_FORWARD(IndexToRaw(indices, raws));
}
double ConstMethodsForwarder::DIndexToRaw(double dIndex) const { QARN_FORWARD(DIndexToRaw(dIndex)); }
void ConstMethodsForwarder::DIndexToRaw(std::vector<double> const& dIndices, std::vector<double>& raws) const {
  QARN_FORWARD(DIndexToRaw(dIndices, raws));
}
void ConstMethodsForwarder::DIndexToRaw(std::vector<double>& values) const { QARN_FORWARD(DIndexToRaw(values)); }
int ConstMethodsForwarder::RawToIndex(double raw) const { QARN_FORWARD(RawToIndex(raw)); }
void ConstMethodsForwarder::RawToIndex(std::vector<double> const& raws, std::vector<int>& indices) const {
  QARN_FORWARD(RawToIndex(raws, indices));
}
double ConstMethodsForwarder::RawToDIndex(double raw) const { QARN_FORWARD(RawToDIndex(raw)); }
void ConstMethodsForwarder::RawToDIndex(std::vector<double> const& raws, std::vector<double>& dIndices) const {
  QARN_FORWARD(RawToDIndex(raws, dIndices));
}
void ConstMethodsForwarder::RawToDIndex(std::vector<double>& values) const { QARN_FORWARD(RawToDIndex(values)); }

#undef QARN_FORWARD

// SerializationForwarder

ICalibrationSerializationTransformators const& SerializationForwarder::getDestination() const {
  // Serialization is a separate interface, so this casts across to it. The reference form throws
  // std::bad_cast if the decoratee does not implement it.
  return dynamic_cast<ICalibrationSerializationTransformators const&>(GetInternalTransformator());
}

// The decoratee alone writes the blob, so nothing in it tells that a decorator was present. Type
// number, prefix and text below come from the decoratee in the same way and thus stay consistent
// with each other.
void SerializationForwarder::SerializeToBlob(std::vector<unsigned char>& blob) const { getDestination().SerializeToBlob(blob); }
int SerializationForwarder::GetTransformatorSerializeType() const { return getDestination().GetTransformatorSerializeType(); }
void SerializationForwarder::SerializeToString(std::string& text) const { getDestination().SerializeToString(text); }
std::string SerializationForwarder::GetTransformatorSerializePraefix() const {
  return getDestination().GetTransformatorSerializePraefix();
}
void SerializationForwarder::SerializeDataToString(std::string& text) const { getDestination().SerializeDataToString(text); }

}  // namespace qarn::calibration::Transformation
