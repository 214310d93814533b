// How the host's own code fails, and the base layer's that it builds on: a function that can
// fail returns a Status (nothing to hand back) or a Result<T> (a value), either of which
// holds an Error when it failed. The message
// is in words for the sysop, ready to be put after the option or path it concerns; the
// system's error number is kept beside it where a system call caused the failure, so that a
// caller can tell one cause from another without reading the words. Success costs no
// allocation.
//
// The forms that carry the door's own behaviour are not this: see the README's Conventions.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace electa::base {

struct Error {
  std::string message;   // in words for the sysop
  int system_error = 0;  // the errno that caused it; 0 where no system call did
};

// "WHAT: the system's text for `system_error`", keeping the number. Pass errno as the
// failed call left it, before anything else can change it.
Error SystemError(std::string_view what, int system_error);

class [[nodiscard]] Status {
 public:
  Status() = default;  // success
  Status(Error error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  const Error& error() const { return error_; }
  const std::string& message() const { return error_.message; }
  int system_error() const { return error_.system_error; }

 private:
  Error error_;
  bool failed_ = false;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  // The value; only when ok().
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The failure; only when !ok().
  const Error& error() const { return std::get<1>(state_); }
  const std::string& message() const { return error().message; }
  int system_error() const { return error().system_error; }
  Status status() const { return ok() ? Status() : Status(error()); }

 private:
  std::variant<T, Error> state_;
};

}  // namespace electa::base
