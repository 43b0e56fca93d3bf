#include "binout/tables_ahead.h"

#include <algorithm>

#include "binout/byte_order.h"
#include "binout/diskfile.h"
#include "binout/lsda_types.h"

namespace sm::lsda {

namespace {

// The offset of the file's first table from the record after the header;
// 0 when there is none or it cannot be right.
std::uint64_t first_table(const Diskfile& f) {
  const auto L = static_cast<std::uint64_t>(f.lengthsize());
  const auto C = static_cast<std::uint64_t>(f.commandsize());
  const auto O = static_cast<std::uint64_t>(f.offsetsize());
  if (f.first_record() + L + C + O > f.size()) return 0;
  const unsigned char* record = f.window(f.first_record(), L + C + O);
  if (load_int(record + L, f.commandsize(), f.big_endian()) != SYMBOLTABLEOFFSET) return 0;
  const std::int64_t table = load_int(record + L + C, f.offsetsize(), f.big_endian());
  return table > 0 && static_cast<std::uint64_t>(table) < f.size()
             ? static_cast<std::uint64_t>(table)
             : 0;
}

// The length a table's begin record gives; 0 when it cannot be right.
std::uint64_t table_length(const Diskfile& f, std::uint64_t table) {
  const auto L = static_cast<std::uint64_t>(f.lengthsize());
  const auto C = static_cast<std::uint64_t>(f.commandsize());
  if (L + C > f.size() - table) return 0;
  const unsigned char* begin = f.window(table, L + C);
  if (load_int(begin + L, f.commandsize(), f.big_endian()) != BEGINSYMBOLTABLE) return 0;
  const std::int64_t length = load_int(begin, f.lengthsize(), f.big_endian());
  return length > 0 && static_cast<std::uint64_t>(length) <= f.size() - table
             ? static_cast<std::uint64_t>(length)
             : 0;
}

}  // namespace

void ask_next_tables(const Diskfile& f, std::uint64_t here, std::uint64_t stride,
                     std::uint64_t length) {
  if (stride == 0 || here >= f.size()) return;
  const int ahead = f.on_share() ? kShareTablesAhead : 1;
  const std::uint64_t span = std::clamp<std::uint64_t>(length, 128 * 1024, 64 * 1024 * 1024);
  for (int k = 1; k <= ahead && stride * static_cast<std::uint64_t>(k) < f.size() - here; ++k)
    f.hint(here + stride * static_cast<std::uint64_t>(k), span);
}

void ask_tables_ahead(const std::vector<std::unique_ptr<Diskfile>>& files) {
  std::vector<std::uint64_t> first(files.size(), 0);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!files[i]->on_share()) continue;
    first[i] = first_table(*files[i]);
    if (first[i] != 0) files[i]->hint(first[i], 1);
  }
  // Solvers write a table after every so many states: the states before the
  // first one and the table itself are the stride. A wrong guess only asks
  // early for bytes that reading the file's states wants anyway.
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Diskfile& f = *files[i];
    if (first[i] <= f.first_record()) continue;
    const std::uint64_t length = table_length(f, first[i]);
    if (length != 0) ask_next_tables(f, first[i], first[i] - f.first_record() + length, length);
  }
}

}  // namespace sm::lsda
