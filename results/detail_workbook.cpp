/*
 * Writes the evaluation's rows and a summary line to an xlsx workbook, and computes the precision
 * and recall shown there. The cells go through write_cell, which also records each number under
 * its cell reference. When the library has closed the file, write_exact_numbers receives these
 * records and restores the exact values. A thread-local C locale covers the whole writing.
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

namespace sm {

namespace {

// tolower is undefined for negative values, which a plain char can have, hence the cast to
// unsigned char.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The writer formats numbers with the thread's locale, and only "C" writes a
// decimal point. Switched for this thread alone: other threads may be running.
class CNumericLocale {
 public:
  CNumericLocale() : c_(::newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr))) {
    if (c_ == static_cast<locale_t>(nullptr)) throw IOError("cannot set up the C numeric locale");
    // uselocale returns the thread's previous locale, which the destructor sets again before it
    // frees c_; a locale in use must not be freed.
    saved_ = ::uselocale(c_);
  }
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
  if (const double* n = number_of(cell)) {
    worksheet_write_number(sheet, row, col, *n, nullptr);
    numbers[cell_reference(row, col)] = *n;
  } else if (const std::string* t = text_of(cell); t != nullptr && !t->empty()) {
    worksheet_write_string(sheet, row, col, t->c_str(), nullptr);
  }
}

}  // namespace

// With 3 true positives, 1 false positive and 2 false negatives, precision is 3 / 4 = 0.75 and
// recall 3 / 5 = 0.6. A zero denominator gives 0 instead of a division by zero.
std::pair<double, double> calculate_precision_recall(const std::vector<ResultRow>& rows,
                                                     Side side) {
  int tp = 0, fp = 0, fn = 0;
  for (const ResultRow& r : rows) {
    const Cell& observed = side == Side::Left ? r.left_observed : r.right_observed;
    const std::string prediction =
        lower(side == Side::Left ? r.left_prediction : r.right_prediction);
    const std::string* o = text_of(observed);
    // Runs without an observed text label are left out of both ratios.
    if (o == nullptr) continue;
    if (*o == "Yes" && prediction == "yes") {
      ++tp;
    } else if (*o == "No" && prediction == "yes") {
      ++fp;
    } else if (*o == "Yes" && prediction == "no") {
      ++fn;
    }
  }
  const double precision = tp + fp == 0 ? 0.0 : static_cast<double>(tp) / (tp + fp);
  const double recall = tp + fn == 0 ? 0.0 : static_cast<double>(tp) / (tp + fn);
  return {precision, recall};
}

void write_detail_workbook(const std::vector<ResultRow>& rows, const std::string& full_path,
                           const std::string& shown_as) {
  // Errors name this path, so a caller writing to a temporary file can have the final name shown.
  const std::string& name = shown_as.empty() ? full_path : shown_as;
  const auto [lp, lr] = calculate_precision_recall(rows, Side::Left);
  const auto [rp, rr] = calculate_precision_recall(rows, Side::Right);
  // Has to live past workbook_close, since the library formats the numbers when it writes the
  // sheet out at closing.
  const CNumericLocale c_locale;
  lxw_workbook* book = workbook_new(full_path.c_str());
  if (book == nullptr) throw IOError(fmt::format("cannot create the workbook {}", name));
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  // Columns 5 and 6, the bands, are left out, so the sheet's column numbers differ from those of
  // kResultColumns after column 4.
  const char* header[] = {kResultColumns[0], kResultColumns[1], kResultColumns[2],
                          kResultColumns[3], kResultColumns[4], kResultColumns[7],
                          kResultColumns[8], kResultColumns[9], kResultColumns[10],
                          "Left Precision",  "Left Recall",     "Right Precision",
                          "Right Recall"};
  for (lxw_col_t c = 0; c < 13; ++c) worksheet_write_string(sheet, 0, c, header[c], nullptr);
  std::map<std::string, double> numbers;
  // Rows count from 0 and the headings take row 0.
  lxw_row_t r = 1;
  for (const ResultRow& row : rows) {
    write_cell(sheet, r, 0, static_cast<double>(row.run), numbers);
    write_cell(sheet, r, 1, row.left_observed, numbers);
    write_cell(sheet, r, 2, row.right_observed, numbers);
    write_cell(sheet, r, 3, row.left_prediction, numbers);
    write_cell(sheet, r, 4, row.right_prediction, numbers);
    write_cell(sheet, r, 5, row.left_class, numbers);
    write_cell(sheet, r, 6, row.right_class, numbers);
    write_cell(sheet, r, 7, row.left_min, numbers);
    write_cell(sheet, r, 8, row.right_min, numbers);
    ++r;
  }
  // Follows the last run directly; with five runs it is row index 6. Only this row fills columns 9
  // to 12.
  write_cell(sheet, r, 0, std::string("Summary"), numbers);
  write_cell(sheet, r, 9, lp, numbers);
  write_cell(sheet, r, 10, lr, numbers);
  write_cell(sheet, r, 11, rp, numbers);
  write_cell(sheet, r, 12, rr, numbers);
  // The writer's codes name no reason of the system; errno, when set, does.
  errno = 0;
  const lxw_error status = workbook_close(book);
  // Read at once, before the calls that build the message can change errno.
  const int error = errno;
  if (status != LXW_NO_ERROR) {
    throw IOError(fmt::format("cannot write the workbook {}: {}{}", name, lxw_strerror(status),
                              error != 0 ? std::string(" (") + std::strerror(error) + ")" : ""));
  }
  // Needs the finished file, so it comes after a successful close.
  write_exact_numbers(full_path, numbers, name);
}

}  // namespace sm
