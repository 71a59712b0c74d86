// Result<T>: a value or an Error. Failures are values in this library; no
// exception crosses a module boundary.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "vocabulary/error.h"

// Debug, sanitizer and fuzz builds stop at once, with a message, when a
// Result is read the wrong way (the value of a failure, the error of a
// success); optimised builds leave the check out.
#if !defined(NDEBUG) || defined(KORVANE_CHECK_RESULTS)
#define KORVANE_RESULT_CHECKS 1
#else
#define KORVANE_RESULT_CHECKS 0
#endif

namespace korvane {

namespace result_detail {

template <class E>
[[noreturn]] void misuse(const char* what, const E* error) {
  if constexpr (requires { error->display(); }) {
    if (error) {
      std::fprintf(stderr, "Result misuse: %s (the error: %s)\n", what, error->display().c_str());
      std::abort();
    }
  } else if constexpr (requires { error->text; }) {
    if (error) {
      std::fprintf(stderr, "Result misuse: %s (the error: %s)\n", what, error->text.c_str());
      std::abort();
    }
  }
  std::fprintf(stderr, "Result misuse: %s\n", what);
  std::abort();
}

}  // namespace result_detail

// E is the error type: Error across modules, IoError inside the I/O layers.
template <class T, class E = Error>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    check_value();
    return std::get<0>(state_);
  }
  const T& value() const& {
    check_value();
    return std::get<0>(state_);
  }
  T&& value() && {
    check_value();
    return std::get<0>(std::move(state_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const E& error() const {
    check_error();
    return std::get<1>(state_);
  }
  E take_error() {
    check_error();
    return std::get<1>(std::move(state_));
  }

 private:
  void check_value() const {
    if (KORVANE_RESULT_CHECKS && !ok()) result_detail::misuse("the value of a failed Result was read", std::get_if<1>(&state_));
  }
  void check_error() const {
    if (KORVANE_RESULT_CHECKS && ok()) result_detail::misuse<E>("the error of a successful Result was read", nullptr);
  }

  std::variant<T, E> state_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(E error) : error_(std::move(error)) {}  // NOLINT

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const E& error() const {
    check_error();
    return *error_;
  }
  E take_error() {
    check_error();
    return std::move(*error_);
  }

 private:
  void check_error() const {
    if (KORVANE_RESULT_CHECKS && ok()) result_detail::misuse<E>("the error of a successful Status was read", nullptr);
  }

  std::optional<E> error_;
};

using Status = Result<void>;

template <class T>
using IoResult = Result<T, IoError>;
using IoStatus = Result<void, IoError>;

}  // namespace korvane

#define KORVANE_CONCAT_INNER(a, b) a##b
#define KORVANE_CONCAT(a, b) KORVANE_CONCAT_INNER(a, b)

// Returns the error of a failed Status or Result from the enclosing function.
#define KORVANE_TRY(expr)                                        \
  do {                                                           \
    auto korvane_try_result = (expr);                            \
    if (!korvane_try_result.ok()) return korvane_try_result.take_error(); \
  } while (0)

// `KORVANE_ASSIGN_OR_RETURN(auto x, f());` declares x from the value of a
// successful Result, or returns its error.
#define KORVANE_ASSIGN_OR_RETURN(decl, expr) \
  KORVANE_ASSIGN_OR_RETURN_IMPL(KORVANE_CONCAT(korvane_result_, __LINE__), decl, expr)
#define KORVANE_ASSIGN_OR_RETURN_IMPL(tmp, decl, expr) \
  auto tmp = (expr);                                   \
  if (!tmp.ok()) return tmp.take_error();              \
  decl = std::move(tmp).value()
