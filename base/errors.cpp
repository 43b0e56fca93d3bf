/*
 * Maps error kinds to words and back. The two chains must list the same words, or a kind comes
 * back as plain Error.
 */
#include "base/errors.h"

namespace sm {

namespace {

template <typename T>
bool is(const std::exception& e) {
  return dynamic_cast<const T*>(&e) != nullptr;
}

}  // namespace

// DecodeError is tested before its base ValueError, which would otherwise claim it as "value".
const char* kind_name(const std::exception& e) {
  // Most derived kinds first.
  if (is<DecodeError>(e)) return "decode";
  if (is<ValueError>(e)) return "value";
  if (is<FileNotFoundError>(e)) return "not-found";
  if (is<FileExistsError>(e)) return "exists";
  if (is<LookupError>(e)) return "lookup";
  if (is<IOError>(e)) return "io";
  if (is<FormatError>(e)) return "format";
  if (is<Cancelled>(e)) return "cancelled";
  // Exceptions from outside this family also end here, so a std::bad_alloc is rethrown by
  // throw_of_kind as Error.
  return "error";
}

void throw_of_kind(const std::string& kind, const std::string& message) {
  if (kind == "decode") throw DecodeError(message);
  if (kind == "value") throw ValueError(message);
  if (kind == "not-found") throw FileNotFoundError(message);
  if (kind == "exists") throw FileExistsError(message);
  if (kind == "lookup") throw LookupError(message);
  if (kind == "io") throw IOError(message);
  if (kind == "format") throw FormatError(message);
  if (kind == "cancelled") throw Cancelled(message);
  throw Error(message);
}

}  // namespace sm
