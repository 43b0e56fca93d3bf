/*
 * Expands a wildcard path into the existing paths it matches. match_files splits the pattern at
 * its slashes, and expand walks the elements from left to right, listing a directory only for an
 * element with wildcards and going down only into directories. match_element judges each listed
 * name: it turns pattern and name into characters, cuts the pattern into tokens and runs one
 * against the other. A directory that cannot be opened yields no matches rather than an error.
 */
#include "binout/file_pattern.h"

#include <dirent.h>
#include <sys/stat.h>

#include "base/utf8.h"

namespace sm {

namespace {

// Code points of UTF-8 text, or bytes where it is not UTF-8, so that "?"
// matches one character.
std::u32string characters(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  if (!is_valid_utf8(text)) {
    for (const char c : text) out.push_back(static_cast<unsigned char>(c));
    return out;
  }
  // The validity check above lets this loop read continuation bytes without testing for the end of
  // the text. The lead byte gives their number and the top bits: C3 A9 gives 3, then 3 * 64 + 0x29
  // = 0xE9.
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0   ? c
                  : extra == 1 ? (c & 0x1Fu)
                  : extra == 2 ? (c & 0x0Fu)
                               : (c & 0x07u);
    for (int k = 1; k <= extra; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3Fu);
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

struct Token {
  enum Kind { Literal, Any, Star, Set } kind;
  char32_t ch = 0;
  bool negate = false;
  std::u32string set;  // pairs of (low, high) range bounds

  static Token of(Kind k, char32_t c = 0) {
    Token t;
    t.kind = k;
    t.ch = c;
    return t;
  }
};

std::vector<Token> tokenize(const std::u32string& p) {
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char32_t c = p[i];
    if (c == U'*') {
      if (tokens.empty() || tokens.back().kind != Token::Star)
        tokens.push_back(Token::of(Token::Star));
    } else if (c == U'?') {
      tokens.push_back(Token::of(Token::Any));
    } else if (c == U'[') {
      // j looks for the closing bracket. A "]" directly after "[" or "[!" does not count as one,
      // so "[]a]" is a set of "]" and "a", while "[]" has no end and its "[" is literal.
      std::size_t j = i + 1;
      if (j < p.size() && p[j] == U'!') ++j;
      if (j < p.size() && p[j] == U']') ++j;
      while (j < p.size() && p[j] != U']') ++j;
      if (j >= p.size()) {  // no closing bracket: a plain "["
        tokens.push_back(Token::of(Token::Literal, c));
        continue;
      }
      Token t = Token::of(Token::Set);
      std::size_t k = i + 1;
      if (p[k] == U'!') {
        t.negate = true;
        ++k;
      }
      while (k < j) {
        // A "]" right after the opening bracket is a member.
        if (k + 2 < j && p[k + 1] == U'-') {
          // A reversed range such as "z-a" adds nothing, though its three characters are consumed.
          // In "[a-]" nothing follows the "-" inside the brackets, so it is a plain member.
          if (p[k] <= p[k + 2]) t.set += {p[k], p[k + 2]};
          k += 3;
        } else {
          t.set += {p[k], p[k]};
          ++k;
        }
      }
      tokens.push_back(std::move(t));
      i = j;
    } else {
      tokens.push_back(Token::of(Token::Literal, c));
    }
  }
  return tokens;
}

bool token_matches(const Token& t, char32_t c) {
  switch (t.kind) {
    case Token::Literal:
      return t.ch == c;
    case Token::Any:
      return true;
    case Token::Set: {
      bool in = false;
      for (std::size_t i = 0; i + 1 < t.set.size(); i += 2) {
        if (c >= t.set[i] && c <= t.set[i + 1]) in = true;
      }
      // A set left empty by a reversed range matches no character, or every one when negated.
      return in != t.negate;
    }
    case Token::Star:
      break;
  }
  return false;
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// lstat does not follow links, so a link whose target is gone still counts as existing;
// is_directory does follow them, so expand can walk through links.
bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string join(const std::string& prefix, const std::string& name) {
  if (prefix.empty()) return name;
  if (prefix.back() == '/') return prefix + name;
  return prefix + "/" + name;
}

void expand(const std::string& prefix, const std::vector<std::string>& elements, std::size_t index,
            std::vector<std::string>& out) {
  const bool last = index + 1 == elements.size();
  const std::string& element = elements[index];
  std::vector<std::string> candidates;
  if (!has_wildcards(element)) {
    candidates.push_back(join(prefix, element));
  } else {
    DIR* d = ::opendir(prefix.empty() ? "." : prefix.c_str());
    if (d == nullptr) return;
    const bool pattern_hidden = !element.empty() && element.front() == '.';
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      if (name.front() == '.' && !pattern_hidden) continue;
      if (match_element(element, name)) candidates.push_back(join(prefix, name));
    }
    ::closedir(d);
  }
  // The listing is closed before the recursion starts, so one directory handle at most is open
  // however deep the pattern goes.
  for (const std::string& c : candidates) {
    if (last) {
      if (exists(c)) out.push_back(c);
    } else if (is_directory(c)) {
      expand(c, elements, index + 1, out);
    }
  }
}

}  // namespace

bool has_wildcards(std::string_view pattern) {
  return pattern.find_first_of("*?[") != std::string_view::npos;
}

bool match_element(std::string_view pattern, std::string_view name) {
  const std::vector<Token> tokens = tokenize(characters(pattern));
  const std::u32string s = characters(name);
  // Two pointers with backtracking to the last star: linear for one star,
  // and never worse than tokens x characters.
  std::size_t t = 0;
  std::size_t i = 0;
  std::size_t star_t = std::u32string::npos;
  std::size_t star_i = 0;
  while (i < s.size()) {
    if (t < tokens.size() && tokens[t].kind == Token::Star) {
      star_t = t++;
      star_i = i;
    } else if (t < tokens.size() && token_matches(tokens[t], s[i])) {
      ++t;
      ++i;
    } else if (star_t != std::u32string::npos) {
      // Lets the last star take one more character and retries from there. For "*ab" on "aab", "b"
      // fails against the second "a", so the star takes the first "a" and "ab" then matches the
      // rest.
      t = star_t + 1;
      i = ++star_i;
    } else {
      return false;
    }
  }
  while (t < tokens.size() && tokens[t].kind == Token::Star) ++t;
  return t == tokens.size();
}

std::vector<std::string> match_files(const std::string& pattern) {
  std::vector<std::string> out;
  if (pattern.empty()) return out;
  std::string prefix;
  std::size_t start = 0;
  if (pattern.front() == '/') {
    prefix = "/";
    start = 1;
  }
  std::vector<std::string> elements;
  while (start <= pattern.size()) {
    const auto slash = pattern.find('/', start);
    const auto end = slash == std::string::npos ? pattern.size() : slash;
    // Empty pieces are skipped, so "a//b" and "a/b/" give the same elements as "a/b".
    if (end > start) elements.push_back(pattern.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (elements.empty()) {
    if (exists(prefix)) out.push_back(prefix);
    return out;
  }
  expand(prefix, elements, 0, out);
  return out;
}

}  // namespace sm
