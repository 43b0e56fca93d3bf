// The small set of failure kinds the whole program raises. The kind decides
// how a failure is reported: base/error_table.h.
#pragma once

#include <stdexcept>
#include <string>

namespace sm {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value that is wrong or missing (a bad setting, a missing node ID).
class ValueError : public Error {
 public:
  using Error::Error;
};

// Text that is not valid UTF-8 where UTF-8 is required.
class DecodeError : public ValueError {
 public:
  using ValueError::ValueError;
};

class FileNotFoundError : public Error {
 public:
  using Error::Error;
};

class FileExistsError : public Error {
 public:
  using Error::Error;
};

// A key that is not in a table.
class LookupError : public Error {
 public:
  using Error::Error;
};

// A failing system call or an empty file match.
class IOError : public Error {
 public:
  using Error::Error;
};

// Bytes that do not follow their file format.
class FormatError : public Error {
 public:
  using Error::Error;
};

// The user stopped the work; nothing was written.
class Cancelled : public Error {
 public:
  using Error::Error;
};

// A failure's kind as a word ("value", "io", ...), so that it can cross into
// another process; and back: throws an error of the kind the word names.
const char* kind_name(const std::exception& e);
[[noreturn]] void throw_of_kind(const std::string& kind, const std::string& message);

}  // namespace sm
