#pragma once

#include <mavo/nodes/internal/parameterized_body_handler.hpp>

#include <parameters/parameter_set.hpp>

#include <qarn/diag/throw.hpp>

#include <functional>
#include <stdexcept>
#include <type_traits>

namespace qarn::mavo {

namespace detail {

/// Whether a body class passes items of one type list in and out unchanged in shape: it must
/// declare both lists and they must be the same type. Source and sink bodies, which declare
/// only one list, never qualify.
template <class Body, class = void>
struct InputOutputSame : std::false_type {};

template <class Body>
struct InputOutputSame<Body, std::void_t<typename Body::input_typelist, typename Body::output_typelist>>
    : std::is_same<typename Body::input_typelist, typename Body::output_typelist> {};

}  // namespace detail

/// The skip adapter: nodes of a body class whose input and output lists are equal offer the
/// parameter "skip_computation", which passes the input payload through instead of running the
/// body. For every other body class the adapter does nothing; this is decided at build time.
template <class Body>
struct test_input_output_adapter {
  static constexpr bool ioSame = detail::InputOutputSame<Body>::value;

  /// Runs `step` once when the body's lists are equal; otherwise drops it.
  static void extendIfIOSame(std::function<void()> step) {
    if constexpr (ioSame) step();
  }

  /// The copy step of a skipped item: the output tuple shares the input's payload objects.
  template <class T, class InTuple, class OutTuple>
  static void _skipInternal(T const*, InTuple const& in, OutTuple& out) {
    if constexpr (ioSame && std::is_same_v<InTuple, OutTuple>) {
      out = in;
    } else {
      QARN_THROW(std::runtime_error("can not skip node, where input_typelist is not equal output_typelist"));
    }
  }
};

/// Declaration and reading of "skip_computation" for the body pools of body classes with equal lists.
template <class Body>
struct SkipComputationSupport<Body, std::enable_if_t<detail::InputOutputSame<Body>::value>> {
  static void declare(ParameterSet& definition) {
    test_input_output_adapter<Body>::extendIfIOSame([&definition] {
      definition.addParameter("skip_computation", "Skip computation in this node and just copy input to output", false,
                              false);
    });
  }
  static void read(ParameterSet const& parameters, bool& skip) {
    test_input_output_adapter<Body>::extendIfIOSame(
        [&] { skip = parameters.getParameterValue<bool>("skip_computation"); });
  }
};

}  // namespace qarn::mavo
