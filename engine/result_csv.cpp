#include "engine/result_csv.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "binout/errors.h"
#include "engine/detail_workbook.h"
#include "engine/output_folder.h"

namespace sm {

namespace {

namespace fs = std::filesystem;

std::string line_of(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += csv_field(fields[i]);
  }
  line += "\n";
  return line;
}

std::string label_text(const Cell& c) {
  if (const double* n = number_of(c)) return real_text(*n);
  return cell_text(c);
}

}  // namespace

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string real_text(double value) { return fmt::format("{}", value); }

std::string result_table_csv(const std::vector<ResultRow>& rows) {
  std::vector<std::string> header(kResultColumns.begin(), kResultColumns.end());
  header.insert(header.end(), kSummaryColumns.begin(), kSummaryColumns.end());
  std::string out = line_of(header);
  for (const ResultRow& r : rows) {
    out +=
        line_of({std::to_string(r.run), label_text(r.left_observed), label_text(r.right_observed),
                 r.left_prediction, r.right_prediction, r.left_band, r.right_band, r.left_class,
                 r.right_class, real_text(r.left_min), real_text(r.right_min), "", "", "", ""});
  }
  const auto [lp, lr] = calculate_precision_recall(rows, Side::Left);
  const auto [rp, rr] = calculate_precision_recall(rows, Side::Right);
  std::vector<std::string> summary(header.size());
  summary[0] = "Summary";
  summary[11] = real_text(lp);
  summary[12] = real_text(lr);
  summary[13] = real_text(rp);
  summary[14] = real_text(rr);
  return out + line_of(summary);
}

std::vector<std::string> write_distance_curves(const std::string& dir,
                                               const std::vector<ResultRow>& rows,
                                               const Figure& superplot,
                                               const std::vector<RunNotes>& notes) {
  const fs::path folder(dir);
  make_output_folder(folder);
  std::vector<std::string> written;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i >= superplot.cells.size() || superplot.cells[i].lines.size() < 2) {
      throw Error(fmt::format("the distance histories of run {} are missing", rows[i].run));
    }
    const Line& left = superplot.cells[i].lines[0];
    const Line& right = superplot.cells[i].lines[1];
    const RunNotes* n = i < notes.size() ? &notes[i] : nullptr;
    const bool with_nodes = n != nullptr && n->left_nodes.size() == left.x.size() &&
                            n->right_nodes.size() == right.x.size();
    std::string text = with_nodes ? "time,left,right,left_node,right_node\n" : "time,left,right\n";
    for (std::size_t k = 0; k < left.x.size() && k < right.y.size(); ++k) {
      text += fmt::format("{},{},{}", left.x[k], left.y[k], right.y[k]);
      if (with_nodes) text += fmt::format(",{},{}", n->left_nodes[k], n->right_nodes[k]);
      text += "\n";
    }
    const std::string path = (folder / fmt::format("run_{}_distances.csv", rows[i].run)).string();
    write_text_file(path, text);
    written.push_back(path);
  }
  return written;
}

void write_text_file(const std::string& path, const std::string& text) {
  const fs::path target(path);
  const fs::path temp =
      target.parent_path() / fmt::format(".{}.{}.tmp", target.filename().string(), ::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw IOError(fmt::format("cannot write {}: {}", path, std::strerror(errno)));
  std::size_t done = 0;
  int error = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  std::error_code ec;
  if (error == 0) fs::rename(temp, target, ec);
  if (error != 0 || ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw IOError(
        fmt::format("cannot write {}: {}", path, error != 0 ? std::strerror(error) : ec.message()));
  }
}

}  // namespace sm
