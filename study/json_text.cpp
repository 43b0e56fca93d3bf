/*
 * Turns an ordered JSON value into indented text, two spaces a level, by recursion into one string
 * that the caller gets back with a closing newline.
 */
#include "study/json_text.h"

#include <algorithm>

namespace sm {

namespace {

using Json = nlohmann::ordered_json;

// Arrays of plain values only go on one line.
bool flat(const Json& v) {
  return v.is_array() &&
         std::all_of(v.begin(), v.end(), [](const Json& e) { return !e.is_structured(); });
}

void write(std::string& out, const Json& v, int depth) {
  const std::string indent(static_cast<std::size_t>(2 * (depth + 1)), ' ');
  const std::string closing(static_cast<std::size_t>(2 * depth), ' ');
  if (v.is_object() && !v.empty()) {
    out += "{\n";
    std::size_t k = 0;
    for (auto it = v.begin(); it != v.end(); ++it, ++k) {
      // The key goes through a JSON string so that its quotes and control characters are escaped.
      // Invalid UTF-8 is replaced, where the library's default handler would throw.
      out += indent + Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::replace) + ": ";
      write(out, it.value(), depth + 1);
      out += k + 1 < v.size() ? ",\n" : "\n";
    }
    out += closing + "}";
  } else if (v.is_array() && !v.empty() && !flat(v)) {
    out += "[\n";
    for (std::size_t k = 0; k < v.size(); ++k) {
      out += indent;
      write(out, v[k], depth + 1);
      out += k + 1 < v.size() ? ",\n" : "\n";
    }
    out += closing + "]";
  } else {
    // Scalars, empty containers and flat arrays end the recursion; an indent of -1 is the
    // library's one-line form, such as [1,2].
    out += v.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

}  // namespace

std::string json_text(const nlohmann::ordered_json& value) {
  std::string out;
  write(out, value, 0);
  return out + "\n";
}

}  // namespace sm
