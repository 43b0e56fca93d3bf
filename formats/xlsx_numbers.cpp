/*
 * Replaces numbers in the first worksheet of a finished workbook. The sheet's XML is read out of
 * the zip archive, the listed cells are changed in memory, and the new XML is put in the old
 * part's place. Nothing reaches the file before zip_close, so an earlier failure discards the
 * changes and leaves the workbook as it was.
 */
#include "formats/xlsx_numbers.h"

#include <fmt/format.h>
#include <zip.h>

#include <memory>
#include <pugixml.hpp>
#include <sstream>
#include <vector>

#include "base/errors.h"

namespace sm {

namespace {

constexpr const char* kSheet = "xl/worksheets/sheet1.xml";

struct ZipDiscard {
  void operator()(zip_t* z) const { zip_discard(z); }
};

}  // namespace

std::string cell_reference(unsigned row, unsigned column) {
  std::string letters;
  // Letters count from 1 with no zero digit, hence the c - 1 in both places. Column 27 starts as c
  // = 28, which gives "B", then c = 1, which gives "A": "AB".
  for (unsigned c = column + 1; c > 0; c = (c - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  }
  return fmt::format("{}{}", letters, row + 1);
}

void write_exact_numbers(const std::string& path, const std::map<std::string, double>& numbers,
                         const std::string& shown_as) {
  const auto fail = [&](const std::string& why) {
    return IOError(
        fmt::format("cannot write the workbook {}: {}", shown_as.empty() ? path : shown_as, why));
  };
  int error = 0;
  std::unique_ptr<zip_t, ZipDiscard> zip(zip_open(path.c_str(), 0, &error));
  if (!zip) throw fail("it cannot be opened again");
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(zip.get(), kSheet, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) {
    throw fail("it has no worksheet");
  }
  std::vector<char> xml(st.size);
  zip_file_t* f = zip_fopen(zip.get(), kSheet, 0);
  if (f == nullptr) throw fail("its worksheet cannot be read");
  const zip_int64_t got = zip_fread(f, xml.data(), st.size);
  zip_fclose(f);
  if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) throw fail("its worksheet is short");

  pugi::xml_document doc;
  // parse_default drops the XML declaration; the extra flag keeps it for the saved copy.
  if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_declaration)) {
    throw fail("its worksheet is not XML");
  }
  for (pugi::xml_node row : doc.child("worksheet").child("sheetData").children("row")) {
    for (pugi::xml_node c : row.children("c")) {
      const auto it = numbers.find(c.attribute("r").value());
      // A cell with a type attribute, such as a string, is left alone even if listed, and a listed
      // cell that the sheet lacks is passed over.
      if (it == numbers.end() || c.attribute("t")) continue;
      // 0.1 + 0.2 is written as 0.30000000000000004; 16 digits would read back as 0.3.
      c.child("v").text().set(fmt::format("{}", it->second).c_str());
    }
  }
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw);
  const std::string text = out.str();

  // `text` outlives zip_close, which reads it.
  zip_source_t* source = zip_source_buffer(zip.get(), text.data(), text.size(), 0);
  if (source == nullptr) throw fail("out of memory");
  const zip_int64_t index = zip_name_locate(zip.get(), kSheet, 0);
  if (index < 0 || zip_file_replace(zip.get(), static_cast<zip_uint64_t>(index), source, 0) != 0) {
    // The archive owns the source only once the replacement has succeeded; until then it must be
    // freed here.
    zip_source_free(source);
    throw fail("its worksheet cannot be replaced");
  }
  if (zip_close(zip.get()) != 0) throw fail(zip_strerror(zip.get()));
  (void)zip.release();  // closed
}

}  // namespace sm
