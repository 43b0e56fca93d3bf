// The writing side of Lsda: data records, symbol tables and continuation files.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/errors.h"
#include "base/utf8.h"
#include "binout/byte_order.h"
#include "binout/diskfile.h"
#include "binout/lsda.h"

namespace sm::lsda {

namespace {

// The records of the format, written through a file's fields and bytes.
void write_command(Diskfile& f, std::int64_t length, std::int64_t command) {
  // The length counts the whole record, these two fields included, so callers add lengthsize and
  // commandsize to their payload.
  f.write_field(length, f.lengthsize(), "length");
  f.write_field(command, f.commandsize(), "command");
}

// The path carries no terminator or size of its own: a reader gets its size from the record
// length. With an 8-byte length field and a 1-byte command, "/nodout" gives 8 + 1 + 7 = 16.
void write_cd(Diskfile& f, std::string_view path) {
  write_command(f,
                static_cast<std::int64_t>(f.lengthsize() + f.commandsize()) +
                    static_cast<std::int64_t>(path.size()),
                CD);
  f.write_bytes(path.data(), path.size());
}

// The length field's width counts twice: once for the record's own length, once for the entry's
// count, which is in elements, not bytes.
void write_table_entry(Diskfile& f, const Symbol& entry) {
  const auto n = static_cast<std::int64_t>(entry.name.size());
  write_command(f, 2 * f.lengthsize() + f.commandsize() + n + f.typesize() + f.offsetsize(),
                VARIABLE);
  f.write_bytes(entry.name.data(), entry.name.size());
  f.write_field(entry.type, f.typesize(), "type");
  f.write_field(static_cast<std::int64_t>(entry.offset), f.offsetsize(), "offset");
  f.write_field(static_cast<std::int64_t>(entry.length), f.lengthsize(), "count");
}

// A DATA record of already encoded values; the entry's offset and file become its own.
void write_data(Diskfile& f, Symbol& entry, std::string_view encoded_values) {
  const auto n = static_cast<std::int64_t>(entry.name.size());
  // The name's length goes into a single char, and 127 is the most a signed one holds.
  if (n > 127) {
    throw ValueError(
        fmt::format("name '{}' is {} bytes long; at most 127 can be written", entry.name, n));
  }
  const std::uint64_t start = f.tell();
  const auto length =
      static_cast<std::int64_t>(f.comp2() + n) + static_cast<std::int64_t>(encoded_values.size());
  // Check every field first, so that a failing write leaves nothing behind.
  if (!fits_signed(length, f.lengthsize()) ||
      !fits_signed(static_cast<std::int64_t>(start), f.offsetsize()) ||
      !fits_signed(entry.type, f.typesize())) {
    throw ValueError(fmt::format(
        "{}: a DATA record of {} bytes at offset {} does not fit the file's field widths", f.name(),
        length, start));
  }
  write_command(f, length, DATA);
  f.write_field(entry.type, f.typesize(), "type");
  const auto name_length = static_cast<char>(n);
  f.write_bytes(&name_length, 1);
  f.write_bytes(entry.name.data(), entry.name.size());
  f.write_bytes(encoded_values.data(), encoded_values.size());
  // The offset is that of the record's first byte, not of its values; the symbol table later
  // stores it as it stands here.
  entry.offset = start;
  entry.file = &f;
}

const char* type_name(int type) {
  static constexpr const char* names[] = {"DIR", "I1", "I2", "I4", "I8", "U1",
                                          "U2",  "U4", "U8", "R4", "R8", "LINK"};
  // The names are indexed by type code, so "DIR" only fills slot 0: valid_type() refuses 0, which
  // gives "?" like any code out of range.
  return valid_type(type) ? names[type] : "?";
}

template <typename Raw>
void put(std::string& out, Raw v, bool big_endian) {
  unsigned char b[sizeof(Raw)];
  std::memcpy(b, &v, sizeof(Raw));
  // Bytes are reversed only when the file's order differs from the machine's. The I2 value 1 goes
  // out as 00 01 in a big-endian file and as 01 00 in a little-endian one.
  if (big_endian != native_big_endian()) std::reverse(b, b + sizeof(Raw));
  out.append(reinterpret_cast<const char*>(b), sizeof(Raw));
}

[[noreturn]] void does_not_fit(std::string_view name, int type, const std::string& value) {
  throw ValueError(
      fmt::format("value {} of {} does not fit type {}", value, name, type_name(type)));
}

__extension__ typedef __int128 Int128;  // holds every int64 and uint64 value

// Integers in [lo, hi] of the type's range, as signed or unsigned 128-bit.
void encode_integer(std::string& out, std::string_view name, int type, Int128 v, bool big) {
  // Comparing in 128 bits lets signed and unsigned sources share one test without wrapping: -1 is
  // refused for U8 and 2^63 for I8. 200 is refused for I1 but fits U1. The message casts back to
  // 64 bits, which loses nothing, since a negative value came from an int64 and any other fits a
  // uint64.
  const auto check = [&](Int128 lo, Int128 hi) {
    if (v < lo || v > hi) {
      does_not_fit(name, type,
                   v < 0 ? fmt::format("{}", static_cast<std::int64_t>(v))
                         : fmt::format("{}", static_cast<std::uint64_t>(v)));
    }
  };
  switch (type) {
    case I1:
      check(INT8_MIN, INT8_MAX);
      put(out, static_cast<std::int8_t>(v), big);
      break;
    case I2:
      check(INT16_MIN, INT16_MAX);
      put(out, static_cast<std::int16_t>(v), big);
      break;
    case I4:
      check(INT32_MIN, INT32_MAX);
      put(out, static_cast<std::int32_t>(v), big);
      break;
    case I8:
      check(INT64_MIN, INT64_MAX);
      put(out, static_cast<std::int64_t>(v), big);
      break;
    case U1:
      check(0, UINT8_MAX);
      put(out, static_cast<std::uint8_t>(v), big);
      break;
    case U2:
      check(0, UINT16_MAX);
      put(out, static_cast<std::uint16_t>(v), big);
      break;
    case U4:
      check(0, UINT32_MAX);
      put(out, static_cast<std::uint32_t>(v), big);
      break;
    case U8:
      check(0, UINT64_MAX);
      put(out, static_cast<std::uint64_t>(v), big);
      break;
    // Integers written as reals are rounded, not range-checked: 16777217 as R4 becomes 16777216.
    // R8 is exact up to 2^53.
    case R4:
      put(out, static_cast<float>(v), big);
      break;
    case R8:
      put(out, static_cast<double>(v), big);
      break;
    default:
      throw ValueError(fmt::format("{}: type {} takes text, not numbers", name, type_name(type)));
  }
}

void encode_real(std::string& out, std::string_view name, int type, double v, bool big) {
  if (type == R8) {
    put(out, v, big);
  } else if (type == R4) {
    // Only finite values can be too large: 1e39 is refused for R4, while infinities and NaN pass
    // through the cast. Smaller values are rounded to the nearest float.
    if (std::isfinite(v) && std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) {
      does_not_fit(name, type, fmt::format("{}", v));
    }
    put(out, static_cast<float>(v), big);
  } else {
    throw ValueError(fmt::format("{}: reals cannot be written as type {}", name, type_name(type)));
  }
}

// Builds the values' bytes in memory, so that a value that is refused throws before the caller
// touches the file. An empty span gives an empty string, and no element is then checked against
// the type.
std::string encode(std::string_view name, int type, const WriteValues& values, bool big) {
  if (!valid_type(type)) throw ValueError(fmt::format("{}: invalid type code {}", name, type));
  std::string out;
  if (const auto* ints = std::get_if<std::span<const std::int64_t>>(&values)) {
    out.reserve(ints->size() * static_cast<std::size_t>(element_size(type)));
    for (const std::int64_t v : *ints) encode_integer(out, name, type, v, big);
  } else if (const auto* uints = std::get_if<std::span<const std::uint64_t>>(&values)) {
    out.reserve(uints->size() * static_cast<std::size_t>(element_size(type)));
    for (const std::uint64_t v : *uints) encode_integer(out, name, type, v, big);
  } else if (const auto* reals = std::get_if<std::span<const double>>(&values)) {
    out.reserve(reals->size() * static_cast<std::size_t>(element_size(type)));
    for (const double v : *reals) encode_real(out, name, type, v, big);
  } else {
    // Text is copied byte for byte, so just the types with one-byte elements take it; the element
    // count is then the byte count.
    if (type != LINK && type != I1 && type != U1) {
      throw ValueError(fmt::format("{}: text cannot be written as type {}", name, type_name(type)));
    }
    out = std::string(std::get<std::string_view>(values));
  }
  return out;
}

// Expects an absolute path: the first character is skipped unseen. Empty parts are dropped, so
// "/a//b/" gives "a" and "b", and "/" gives nothing.
std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 1;
  while (start <= path.size()) {
    const auto slash = path.find('/', start);
    const auto end = slash == std::string::npos ? path.size() : slash;
    if (end > start) parts.push_back(path.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts;
}

}  // namespace

// Gives a relative path when the shared names outweigh the steps up, and otherwise the full
// target. From "/nodout/d000001" to "/nodout/d000002", the common part has 6 characters and up is
// 1; 2 < 6, so the result is "../d000002". From "/a/b" to "/a/c", 2 >= 1 keeps "/a/c". Equal paths
// would give an empty string, so callers ask only when the directory changes.
std::string min_cd(const std::optional<std::string>& from, const std::string& to) {
  if (!from) return to;
  const auto p = split_path(*from);
  const auto q = split_path(to);
  std::size_t h = 0;
  std::size_t common = 0;
  while (h < p.size() && h < q.size() && p[h] == q[h]) common += p[h++].size();
  if (h == 0) return to;
  const std::size_t up = p.size() - h;
  if (2 * up >= common) return to;
  std::string out;
  for (std::size_t i = 0; i < up; ++i) out += "../";
  for (std::size_t i = h; i < q.size(); ++i) {
    if (i > h) out += '/';
    out += q[i];
  }
  return out;
}

// Appends one DATA record under the current directory and returns its entry, or null when no file
// is open for writing. Writing a name again reuses its entry, which then points to the new record;
// the earlier bytes stay in the file.
Symbol* Lsda::write(std::string_view name, int type, const WriteValues& values) {
  if (fw_ == nullptr) return nullptr;
  if (name.size() > 127) {
    throw ValueError(fmt::format("name '{}' is {} bytes long; at most 127 can be written",
                                 to_display_text(name), name.size()));
  }
  // Encode first: a value that does not fit writes nothing.
  const std::string encoded = encode(name, type, values, fw_->big_endian());
  const std::string path = cwd_->path();
  if (!fw_->ateof()) fw_->seek_end();
  // A DATA record holds only the variable's name, so its directory is whatever the last CD set.
  // lastpath_ remembers that, and consecutive writes to one directory share one CD.
  if (path != lastpath_) {
    write_cd(*fw_, min_cd(lastpath_, path));
    lastpath_ = path;
  }
  Symbol* entry = cwd_->variable(name);
  if (entry == nullptr) entry = cwd_->add_variable(name);
  entry->type = type;
  entry->length = encoded.size() / static_cast<std::size_t>(element_size(type));
  write_data(*fw_, *entry, encoded);
  fw_->set_ateof(true);
  // The set keeps an entry written twice before a flush from being listed twice in the table.
  if (dirty_set_.insert(entry).second) dirty_symbols_.push_back(entry);
  return entry;
}

// Writes the entries gathered since the last table as a new table at the end of the file, then
// links it into the chain of tables. With nothing gathered it adds no table.
void Lsda::write_symbol_table() {
  if (dirty_symbols_.empty()) return;
  std::vector<std::pair<std::string, Symbol*>> pairs;
  pairs.reserve(dirty_symbols_.size());
  for (Symbol* s : dirty_symbols_) pairs.emplace_back(s->parent->path(), s);
  // Sorting by directory lets each directory need just one CD; the stable sort keeps the order of
  // writing within it.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  dirty_symbols_.clear();
  dirty_set_.clear();

  Diskfile& f = *fw_;
  f.seek_end();
  const std::uint64_t start = f.tell();
  // The length is not known yet: 0 holds its place until the end is reached.
  write_command(f, 0, BEGINSYMBOLTABLE);
  // Starting from no path makes the table's first CD absolute, so the table can be read without
  // knowing what came before it.
  std::optional<std::string> previous;
  for (const auto& [dir, entry] : pairs) {
    if (dir != previous) {
      write_cd(f, min_cd(previous, dir));
      previous = dir;
    }
    write_table_entry(f, *entry);
  }
  write_command(f, f.offsetsize() + f.lengthsize() + f.commandsize(), ENDSYMBOLTABLE);
  const std::uint64_t next_field = f.tell();
  // A next offset of 0 ends the chain; the following table will overwrite this field through
  // lastoffset.
  f.write_field_at(next_field, 0, f.offsetsize(), "offset");
  const std::uint64_t end = f.tell();
  f.write_field_at(start, static_cast<std::int64_t>(end - start), f.lengthsize(), "length");

  if (mode_ == OpenMode::Create) {
    // Forget what was written: only the path to the current directory stays.
    dirty_symbols_.clear();
    // This must wait until the table is out, since pairs points into the tree. Each ancestor then
    // keeps just the child leading to cwd_, so path() still works; entries returned by write()
    // must not be used after this.
    cwd_->clear_children();
    for (Symbol* s = cwd_; s->parent != nullptr; s = s->parent) s->parent->keep_only(s);
  }
  // The link from the previous table comes last, when this table is complete, so the chain does
  // not lead to a half-written one.
  f.write_field_at(f.lastoffset(), static_cast<std::int64_t>(start), f.offsetsize(), "offset");
  f.set_lastoffset(next_field);
  // The patch above left the end of the file, so the next write() has to seek there again.
  f.set_ateof(false);
}

void Lsda::flush() {
  if (fw_ == nullptr || !fw_->is_open()) return;
  write_symbol_table();
  fw_->flush();
}

std::uint64_t Lsda::filesize() const { return fw_ == nullptr ? 0 : fw_->size(); }

// Finishes the current file with its table and continues in a new one, returning its number.
// "binout0000" is followed by "binout0000%001", and that by "binout0000%002". Returns nothing when
// there is no file to write.
std::optional<int> Lsda::nextfile() {
  if (fw_ == nullptr) return std::nullopt;
  if (fw_->is_open()) {
    write_symbol_table();
    fw_->flush();
  }
  const std::string& old_name = fw_->name();
  const auto slash = old_name.rfind('/');
  // The search starts after the last slash, so a percent sign in a directory name is not taken for
  // a continuation number.
  const auto percent = old_name.find('%', slash == std::string::npos ? 0 : slash + 1);
  int number = 1;
  std::string stem = old_name;
  if (percent != std::string::npos) {
    stem = old_name.substr(0, percent);
    number = std::atoi(old_name.c_str() + percent + 1) + 1;
  }
  const std::string new_name = fmt::format("{}%{:03d}", stem, number);
  files_.push_back(std::make_unique<Diskfile>(new_name, to_text(mode_), layout_));
  files_.back()->set_order(files_.size() - 1);
  fw_ = files_.back().get();
  // The new file has no CD yet, so the next write() must give a full path.
  lastpath_.reset();
  return number;
}

}  // namespace sm::lsda
