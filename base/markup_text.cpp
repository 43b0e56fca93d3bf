/*
 * Escapes in one pass over the bytes, so an inserted & is not escaped again; text that already
 * holds entities gains a second layer: &lt; becomes &amp;lt;.
 */
#include "base/markup_text.h"

namespace sm {

std::string escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace sm
