/*
 * Counts precision and recall per side and writes the run rows and a summary row into an xlsx file
 * with libxlsxwriter. Cells pass through write_cell, which also notes each number under its cell
 * reference. Once the workbook is closed, write_exact_numbers goes over the finished file with
 * those notes. The C numeric locale is held from before the workbook is created until the function
 * returns.
 */
#include "results/detail_workbook.h"

#include <fmt/format.h>
#include <locale.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "base/errors.h"
#include "base/output_transaction.h"
#include "formats/xlsx_numbers.h"
#include "results/result_columns.h"

namespace sm {

namespace {

// The writer formats numbers with the thread's locale, and only "C" writes a
// decimal point. Switched for this thread alone: other threads may be running.
class CNumericLocale {
 public:
  // uselocale returns the thread's previous locale, kept for the destructor. The check comes
  // first, since uselocale with a null handle would only query and change nothing.
  CNumericLocale() : c_(::newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr))) {
    if (c_ == static_cast<locale_t>(nullptr)) throw IOError("cannot set up the C numeric locale");
    saved_ = ::uselocale(c_);
  }
  // Restored before it is freed: a locale still in use by a thread must not be freed.
  ~CNumericLocale() {
    ::uselocale(saved_);
    ::freelocale(c_);
  }
  // A copy would free the same locale twice.
  CNumericLocale(const CNumericLocale&) = delete;
  CNumericLocale& operator=(const CNumericLocale&) = delete;

 private:
  locale_t c_;
  locale_t saved_;
};

// Numbers are noted so that their exact values can be put back afterwards.
void write_cell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const Cell& cell,
                std::map<std::string, double>& numbers) {
  // Missing cells and empty texts write nothing, so the cell stays absent from the sheet.
  if (const double* n = number_of(cell)) {
    worksheet_write_number(sheet, row, col, *n, nullptr);
    numbers[cell_reference(row, col)] = *n;
  } else if (const std::string* t = text_of(cell); t != nullptr && !t->empty()) {
    worksheet_write_string(sheet, row, col, t->c_str(), nullptr);
  }
}

// The specified columns of the workbook: the result columns without the
// band classes, then the summary's.
constexpr ResultColumn kWorkbookColumns[] = {ResultColumn::Run,
                                             ResultColumn::LeftObserved,
                                             ResultColumn::RightObserved,
                                             ResultColumn::LeftPrediction,
                                             ResultColumn::RightPrediction,
                                             ResultColumn::LeftClass,
                                             ResultColumn::RightClass,
                                             ResultColumn::LeftMin,
                                             ResultColumn::RightMin};

// A column's value as the workbook holds it: numbers as numbers.
Cell workbook_cell(const ResultRow& row, const ResultColumnInfo& column) {
  // `kind` tells which member result_value has filled. The label pointer can be followed because
  // the Label columns are the two observed ones, for which it is set.
  const ResultValue v = result_value(row, column.id);
  switch (column.kind) {
    case ColumnKind::RunNumber:
      // A double holds whole numbers exactly up to 2^53, far above usual run numbers.
      return static_cast<double>(v.run);
    case ColumnKind::Label:
      return *v.label;
    case ColumnKind::Word:
      return std::string(v.word);
    case ColumnKind::Distance:
      return v.distance;
  }
  return Cell{};
}

}  // namespace

// Only three of the outcomes count. A row whose label is neither Yes nor No, or whose prediction
// is neither, adds to none of them, and a correct No is not needed by either ratio. With tp 3, fp
// 1 and fn 2 the precision is 3/4 = 0.75 and the recall 3/5 = 0.6.
std::pair<double, double> calculate_precision_recall(const std::vector<ResultRow>& rows,
                                                     Side side) {
  int tp = 0, fp = 0, fn = 0;
  for (const ResultRow& r : rows) {
    const Observed observed = observed_label(r.observed(side));
    const Prediction prediction = r.prediction(side);
    if (observed == Observed::Yes && prediction == Prediction::Yes) {
      ++tp;
    } else if (observed == Observed::No && prediction == Prediction::Yes) {
      ++fp;
    } else if (observed == Observed::Yes && prediction == Prediction::No) {
      ++fn;
    }
  }
  // The cast comes before the division; two ints would cut 3/4 down to 0.
  const double precision = tp + fp == 0 ? 0.0 : static_cast<double>(tp) / (tp + fp);
  const double recall = tp + fn == 0 ? 0.0 : static_cast<double>(tp) / (tp + fn);
  return {precision, recall};
}

void write_detail_workbook(const std::vector<ResultRow>& rows, const std::string& full_path,
                           const std::string& shown_as) {
  // Both branches are lvalues of the same type, so this binds to one of the parameters without a
  // copy.
  const std::string& name = shown_as.empty() ? full_path : shown_as;
  const auto [lp, lr] = calculate_precision_recall(rows, Side::Left);
  const auto [rp, rr] = calculate_precision_recall(rows, Side::Right);
  const CNumericLocale c_locale;
  lxw_workbook* book = workbook_new(full_path.c_str());
  if (book == nullptr) throw IOError(fmt::format("cannot create the workbook {}", name));
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  // The column index runs on through both header loops: the result columns take 0 to 8, the
  // summary headers start at 9.
  lxw_col_t c = 0;
  for (const ResultColumn column : kWorkbookColumns)
    worksheet_write_string(sheet, 0, c++, result_column(column).header, nullptr);
  for (const char* summary : kSummaryColumns)
    worksheet_write_string(sheet, 0, c++, summary, nullptr);
  std::map<std::string, double> numbers;
  // Rows count from 0 and the headers hold row 0. After the loop `r` is the first free row: with 3
  // runs, row 4.
  lxw_row_t r = 1;
  for (const ResultRow& row : rows) {
    c = 0;
    for (const ResultColumn column : kWorkbookColumns)
      write_cell(sheet, r, c++, workbook_cell(row, result_column(column)), numbers);
    ++r;
  }
  write_cell(sheet, r, 0, std::string("Summary"), numbers);
  const double summary[] = {lp, lr, rp, rr};
  for (const double v : summary) write_cell(sheet, r, c++, v, numbers);
  // The writer's codes name no reason of the system; errno, when set, does.
  errno = 0;
  // Closing is what assembles the file, so write errors surface here; it also frees the workbook,
  // and neither `book` nor `sheet` may be used afterwards.
  const lxw_error status = workbook_close(book);
  const int error = errno;
  if (status != LXW_NO_ERROR) {
    throw IOError(fmt::format("cannot write the workbook {}: {}{}", name, lxw_strerror(status),
                              error != 0 ? std::string(" (") + std::strerror(error) + ")" : ""));
  }
  // Must follow the close, as it works on the file on disk.
  write_exact_numbers(full_path, numbers, name);
}

}  // namespace sm
