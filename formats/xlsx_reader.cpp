// The first sheet of an .xlsx workbook, read with libzip and pugixml.
#include "formats/xlsx_reader.h"

#include <fmt/format.h>
#include <zip.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <pugixml.hpp>

#include "base/errors.h"
#include "base/read_input.h"
#include "base/utf8.h"

namespace sm {

namespace {

// A label or pretensioning workbook's parts are small; a part that inflates to
// more is refused before it is inflated (a small entry may inflate to gigabytes).
constexpr zip_uint64_t kMaxPartBytes = 64ull << 20;

// zip_discard closes the archive without writing anything back, and releases its source as well.
struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

// Both "x:row" and "row" give "row".
std::string strip_namespace(const char* name) {
  const std::string_view n(name);
  const auto colon = n.find(':');
  return std::string(colon == std::string_view::npos ? n : n.substr(colon + 1));
}

// Children and attributes are matched by local name: writers differ in prefixes.
pugi::xml_node child(const pugi::xml_node& node, std::string_view local) {
  for (pugi::xml_node c : node.children()) {
    if (strip_namespace(c.name()) == local) return c;
  }
  // An empty node answers further calls with empty results, so lookups can be chained and tested
  // once at the end.
  return {};
}

// Null means the attribute is absent, as distinct from empty. The text belongs to the document and
// must not outlive it.
const char* attribute(const pugi::xml_node& node, std::string_view local) {
  for (pugi::xml_attribute a : node.attributes()) {
    if (strip_namespace(a.name()) == local) return a.value();
  }
  return nullptr;
}

// Keeps the workbook's bytes in memory with a read-only zip archive open over them; load() then
// inflates and parses one part at a time. Members are destroyed in reverse order, so zip_ has to
// stay declared after bytes_.
class Package {
 public:
  Package(const std::string& path, const std::atomic<bool>* cancel)
      : path_(path),
        bytes_(read_input(path, kMaxTableBytes, "label, parameter or pretensioning-time workbook",
                          cancel)) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, which bytes_ owns.
    zip_source_t* source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
    zip_t* z = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (z == nullptr) {
      // The archive takes over the source only when opening succeeds; after a failure it is still
      // ours to free.
      if (source != nullptr) zip_source_free(source);
      throw FormatError(fmt::format("{} is not an .xlsx workbook (not a zip file)", path));
    }
    zip_.reset(z);
  }

  // The part's XML, or an empty document when the part is absent and optional.
  bool load(const std::string& part, pugi::xml_document& doc, bool required) const {
    std::string name = part;
    // Names inside the zip have no leading slash.
    if (!name.empty() && name.front() == '/') name.erase(0, 1);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(zip_.get(), name.c_str(), 0, &st) != 0) {
      if (required)
        throw FormatError(
            fmt::format("{} is not an .xlsx workbook: no {}", path_, message_text(name)));
      return false;
    }
    // Tested before the buffer of st.size bytes is allocated; an entry that states no size is
    // refused too.
    if ((st.valid & ZIP_STAT_SIZE) == 0 || st.size > kMaxPartBytes) {
      throw FormatError(
          fmt::format("{}: part {} inflates to more than {} MiB; this is no label, "
                      "parameter or pretensioning-time workbook",
                      path_, message_text(name), kMaxPartBytes >> 20));
    }
    zip_file_t* f = zip_fopen(zip_.get(), name.c_str(), 0);
    if (f == nullptr)
      throw FormatError(fmt::format("{}: cannot open part {}", path_, message_text(name)));
    std::string bytes(st.size, '\0');
    const zip_int64_t got = zip_fread(f, bytes.data(), st.size);
    zip_fclose(f);
    // A read error and a part shorter than its stated size both count as damage.
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) {
      throw FormatError(fmt::format("{}: part {} is damaged", path_, message_text(name)));
    }
    // load_buffer parses a copy of its own, so `bytes` may go at the end of this call.
    const auto result = doc.load_buffer(bytes.data(), bytes.size());
    if (!result)
      throw FormatError(fmt::format("{}: part {} is not XML: {}", path_, message_text(name),
                                    result.description()));
    return true;
  }

 private:
  std::string path_;
  std::string bytes_;  // the zip source reads them: they live as long as it
  Zip zip_;
};

// Target of a relationship, as a part name inside the package.
std::string resolve_target(const std::string& target) {
  // A leading slash means a path from the package's root; other targets are relative to xl/, so
  // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml".
  if (!target.empty() && target.front() == '/') return target.substr(1);
  return "xl/" + target;
}

// Text of a string item: plain <t> or rich-text runs, phonetic runs left out.
std::string item_text(const pugi::xml_node& si) {
  // The text of rich-text runs is joined in order and their formatting dropped.
  std::string text;
  for (pugi::xml_node c : si.children()) {
    const std::string name = strip_namespace(c.name());
    if (name == "t") {
      text += c.text().get();
    } else if (name == "r") {
      text += child(c, "t").text().get();
    }
  }
  return text;
}

// Zero-based column and one-based row of a reference such as "C7".
bool parse_reference(std::string_view ref, std::size_t& column, std::size_t& row) {
  std::size_t i = 0;
  column = 0;
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') {
    // Letters count in base 26 with A as 1: "AB" gives 1 * 26 + 2 = 28, and 27 once made
    // zero-based below.
    column = column * 26 + static_cast<std::size_t>(ref[i] - 'A' + 1);
    // The last column of an .xlsx sheet, XFD. Testing after each letter also keeps long input from
    // overflowing; the row limit below does the same.
    if (column > 16384) return false;
    ++i;
  }
  // Both letters and digits are needed: "C" and "7" alone are refused.
  if (i == 0 || i == ref.size()) return false;
  row = 0;
  for (; i < ref.size(); ++i) {
    if (ref[i] < '0' || ref[i] > '9') return false;
    row = row * 10 + static_cast<std::size_t>(ref[i] - '0');
    if (row > 1048576) return false;
  }
  --column;
  return row > 0;
}

}  // namespace

// Follows the package's links: workbook.xml names the first sheet's relationship, the
// relationships give its part, and the shared strings are loaded before the cells that refer to
// them. Cells go into a sparse grid first, because the table's width is known only after the last
// row.
Table read_xlsx(const std::string& file_path, const std::atomic<bool>* cancel) {
  const Package package(file_path, cancel);
  pugi::xml_document workbook;
  package.load("xl/workbook.xml", workbook, true);
  const pugi::xml_node sheets = child(child(workbook, "workbook"), "sheets");
  const pugi::xml_node first = child(sheets, "sheet");
  // Matches "r:id" whatever its prefix; "sheetId" is another local name. The pointer stays valid
  // because `workbook` lives to the end of the function.
  const char* rid = first ? attribute(first, "id") : nullptr;
  if (rid == nullptr) throw FormatError(fmt::format("{} has no worksheet", file_path));

  pugi::xml_document rels;
  package.load("xl/_rels/workbook.xml.rels", rels, true);
  std::string sheet_part;
  // Used when no relationship names the part. It may be absent altogether, as in a workbook
  // without shared strings.
  std::string strings_part = "xl/sharedStrings.xml";
  for (pugi::xml_node r : child(rels, "Relationships").children()) {
    const char* id = attribute(r, "Id");
    const char* target = attribute(r, "Target");
    const char* type = attribute(r, "Type");
    if (target == nullptr) continue;
    if (id != nullptr && std::string_view(id) == rid) sheet_part = resolve_target(target);
    if (type != nullptr && std::string_view(type).ends_with("/sharedStrings"))
      strings_part = resolve_target(target);
  }
  if (sheet_part.empty())
    throw FormatError(fmt::format("{}: the first worksheet has no part", file_path));

  std::vector<std::string> shared;
  pugi::xml_document strings;
  if (package.load(strings_part, strings, false)) {
    for (pugi::xml_node si : child(strings, "sst").children()) {
      // Empty items are kept as well, since cells refer to these strings by position.
      if (strip_namespace(si.name()) == "si") shared.push_back(item_text(si));
    }
  }

  pugi::xml_document sheet;
  package.load(sheet_part, sheet, true);
  // Ordered by row and column whatever the order in the file. Only cells with a value get an
  // entry, so wholly empty rows do not appear in the table.
  std::map<std::size_t, std::map<std::size_t, Cell>> grid;  // row -> column -> cell
  std::size_t width = 0;
  std::size_t next_row = 1;
  std::size_t rows_read = 0;
  for (pugi::xml_node row : child(child(sheet, "worksheet"), "sheetData").children()) {
    if (strip_namespace(row.name()) != "row") continue;
    if (++rows_read % 4096 == 0 && cancel != nullptr && cancel->load())
      throw Cancelled("Evaluation cancelled.");
    // The row's number is optional in the XML; without it the row follows the one before.
    std::size_t row_number = next_row;
    if (const char* r = attribute(row, "r"))
      row_number = static_cast<std::size_t>(std::strtoull(r, nullptr, 10));
    // strtoull gives 0 for text that is no number, so this catches that case too.
    if (row_number == 0 || row_number > 1048576)
      throw FormatError(fmt::format("{}: bad row number", file_path));
    next_row = row_number + 1;
    std::size_t next_column = 0;
    for (pugi::xml_node c : row.children()) {
      if (strip_namespace(c.name()) != "c") continue;
      // A cell without a reference follows its left neighbour: after "C7", index 2, comes index 3.
      std::size_t column = next_column;
      std::size_t ref_row = row_number;
      if (const char* ref = attribute(c, "r")) {
        if (!parse_reference(ref, column, ref_row)) {
          throw FormatError(fmt::format("{}: bad cell reference {}", file_path, message_text(ref)));
        }
      }
      next_column = column + 1;
      const char* t = attribute(c, "t");
      // A cell without a type holds a number.
      const std::string type = t == nullptr ? "n" : t;
      const std::string v = child(c, "v").text().get();
      Cell cell;
      if (type == "s") {
        const auto index = parse_number(v);
        // The range is tested on the double, before the cast, so the index stays inside `shared`.
        if (!index || *index < 0 || *index >= static_cast<double>(shared.size())) {
          throw FormatError(fmt::format("{}: cell refers to shared string {} of {}", file_path,
                                        message_text(v), shared.size()));
        }
        cell = shared[static_cast<std::size_t>(*index)];
      } else if (type == "inlineStr") {
        cell = item_text(child(c, "is"));
      } else if (type == "str") {
        cell = v;
      } else if (type == "e") {
        cell = std::monostate{};  // #N/A and friends hold no value
      } else if (!v.empty()) {
        const auto n = parse_number(v);
        if (!n)
          throw FormatError(
              fmt::format("{}: cell holds '{}', not a number", file_path, message_text(v)));
        cell = *n;
      }
      // Empty text counts as missing, as in the CSV reader.
      if (const auto* s = text_of(cell); s != nullptr && s->empty()) cell = std::monostate{};
      // A missing cell has already moved next_column on, but does not widen the table.
      if (is_missing(cell)) continue;
      // The workbook's XML says UTF-8, and its parser passes bytes on unchecked.
      if (const auto* s = text_of(cell); s != nullptr && !is_valid_utf8(*s))
        throw FormatError(
            fmt::format("{}: the cell in row {} column {} holds \"{}\", which is not "
                        "UTF-8 text",
                        file_path, ref_row, column + 1, message_text(*s)));
      // The row in the cell's own reference takes precedence over the row element's number, and a
      // later cell at the same place replaces the earlier one.
      grid[ref_row][column] = std::move(cell);
      width = std::max(width, column + 1);
    }
  }

  Table table;
  // Also guards the division below, which would otherwise divide by zero.
  if (grid.empty()) throw FormatError(fmt::format("{} has no header row", file_path));
  // Rows are filled out to the widest one: a few far-flung cells must not
  // make that table exhaust the memory.
  if (width > kMaxTableCells / grid.size()) {
    throw FormatError(fmt::format("{}: {} rows of {} columns are too large for a table", file_path,
                                  grid.size(), width));
  }
  // The first row with a value is the header, even when it is not row 1 of the sheet.
  auto it = grid.begin();
  // Columns that have data but no header cell keep an empty name.
  table.columns.assign(width, "");
  for (const auto& [col, cell] : it->second) table.columns[col] = cell_text(cell);
  for (++it; it != grid.end(); ++it) {
    // Every cell starts out missing, so gaps in the sparse row need no further handling.
    std::vector<Cell> row(width);
    for (auto& [col, cell] : it->second) row[col] = cell;
    table.rows.push_back(std::move(row));
  }
  return table;
}

}  // namespace sm
