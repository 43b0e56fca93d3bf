// Hand-made LSDA bytes for files our writer never produces (relative CDs at
// a table's start, odd widths, corrupt fields).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "binout/byte_order.h"

namespace sm::test {

// Appends records to bytes in call order, with no check that they form a valid file. Offsets known
// only later are written as 0 and patched: table_offset_record() and end_table() return the
// position to patch, begin_table() the value to put there.
class LsdaBytes {
 public:
  LsdaBytes(int lengthsize = 8, int offsetsize = 8, int commandsize = 1, int typesize = 1,
            bool big_endian = false, int header_length = 8)
      : L(lengthsize), O(offsetsize), C(commandsize), T(typesize), big(big_endian) {
    // The header must have room for the six bytes set below; the rest stay zero.
    bytes.assign(static_cast<std::size_t>(header_length), '\0');
    bytes[0] = static_cast<char>(header_length);
    bytes[1] = static_cast<char>(L);
    bytes[2] = static_cast<char>(O);
    bytes[3] = static_cast<char>(C);
    bytes[4] = static_cast<char>(T);
    bytes[5] = big ? 0 : 1;
  }

  std::size_t pos() const { return bytes.size(); }
  void field(std::int64_t v, int width) {
    unsigned char b[8];
    // The buffer limits width to 8. A negative value is stored as the low bytes of its two's
    // complement, so -1 becomes a run of 0xff bytes.
    lsda::store_uint(b, static_cast<std::uint64_t>(v), width, big);
    bytes.append(reinterpret_cast<const char*>(b), static_cast<std::size_t>(width));
  }
  void patch(std::size_t at, std::int64_t v, int width) {
    unsigned char b[8];
    lsda::store_uint(b, static_cast<std::uint64_t>(v), width, big);
    // Replaces as many bytes as it writes, so positions taken earlier stay valid.
    bytes.replace(at, static_cast<std::size_t>(width), reinterpret_cast<const char*>(b),
                  static_cast<std::size_t>(width));
  }
  // SYMBOLTABLEOFFSET; returns the position of its offset field.
  std::size_t table_offset_record(std::int64_t first = 0) {
    field(L + C + O, L);
    field(7, C);
    const std::size_t at = pos();
    field(first, O);
    return at;
  }
  void cd(std::string_view path) {
    // A record's length counts its own length and command fields: with default widths, "/a" gives
    // 8 + 1 + 2 = 11.
    field(static_cast<std::int64_t>(L + C + path.size()), L);
    field(2, C);
    bytes += path;
  }
  // DATA record of raw value bytes; returns its offset.
  std::size_t data(std::string_view name, int type, std::string_view values) {
    const std::size_t at = pos();
    // For "x" with two I4 values and default widths: 8 + 1 + 1 + 1 + 1 + 8 = 20.
    field(static_cast<std::int64_t>(L + C + T + 1 + name.size() + values.size()), L);
    field(3, C);
    field(type, T);
    // The name length takes one byte whatever the type width, so names can have at most 255 bytes.
    bytes += static_cast<char>(name.size());
    bytes += name;
    bytes += values;
    return at;
  }
  std::size_t begin_table() {
    const std::size_t at = pos();
    // The table length stays 0 unless the caller patches it at the returned position.
    field(0, L);
    field(5, C);
    return at;
  }
  void variable(std::string_view name, std::int64_t type, std::int64_t offset, std::int64_t count) {
    // Unlike a DATA record, this one stores no name length; a reader must derive it from the
    // record length. For "x" with default widths that is 27, of which 26 are fixed fields.
    field(static_cast<std::int64_t>(2 * L + C + name.size() + T + O), L);
    field(4, C);
    bytes += name;
    field(type, T);
    field(offset, O);
    field(count, L);
  }
  // ENDSYMBOLTABLE; returns the position of its next-table field.
  std::size_t end_table(std::int64_t next = 0) {
    field(O + L + C, L);
    field(6, C);
    const std::size_t at = pos();
    field(next, O);
    return at;
  }
  // Gives value bytes in this file's byte order, ready to pass to data().
  std::string i4(std::initializer_list<std::int32_t> values) const {
    std::string out;
    for (const auto v : values) {
      unsigned char b[4];
      lsda::store_uint(b, static_cast<std::uint32_t>(v), 4, big);
      out.append(reinterpret_cast<const char*>(b), 4);
    }
    return out;
  }

  int L, O, C, T;
  bool big;
  std::string bytes;
};

}  // namespace sm::test
