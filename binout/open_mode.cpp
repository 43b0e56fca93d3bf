/*
 * Turns mode texts into OpenMode values and back. open_mode() compares the text with to_text() of
 * the modes in turn, so the spellings stand in one place; a text that matches none throws.
 */
#include "binout/open_mode.h"

#include <fmt/format.h>

#include "base/errors.h"

namespace sm::lsda {

namespace {

// A mode absent from this list cannot be opened by its text.
constexpr OpenMode kModes[] = {OpenMode::Read, OpenMode::ReadAppend, OpenMode::Create,
                               OpenMode::CreateKeep};

}  // namespace

const char* to_text(OpenMode mode) {
  switch (mode) {
    case OpenMode::Read:
      return "r";
    case OpenMode::ReadAppend:
      return "r+";
    case OpenMode::Create:
      return "w";
    case OpenMode::CreateKeep:
      break;
  }
  return "w+";
}

OpenMode open_mode(std::string_view text, std::string_view file) {
  for (const OpenMode m : kModes)
    if (text == to_text(m)) return m;
  if (file.empty()) throw ValueError(fmt::format("invalid mode '{}'", text));
  throw ValueError(fmt::format("invalid mode '{}' for {}", text, file));
}

}  // namespace sm::lsda
