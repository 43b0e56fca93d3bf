/*
 * Finds how a run ended by searching the tails of the solver's text files for a termination line.
 * Candidates are picked by name, sorted, and read one by one. An error in one of them decides at
 * once, while a normal ending is only held until the remaining files have been looked at.
 */
#include "runs/solver_termination.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

namespace sm {

namespace {

namespace fs = std::filesystem;

// The termination line comes last: the tail of a file of many megabytes holds it.
constexpr off_t kTailBytes = 64 * 1024;

bool is_text_file_name(const std::string& name) {
  if (name == "d3hsp" || name == "messag") return true;
  return name.size() == 7 && name.starts_with("mes") &&
         std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string tail(const fs::path& file) {
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; the fstat below then leaves
  // out whatever is not a regular file.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  std::string bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // A file of 100000 bytes is read from 34464 on, a shorter one than kTailBytes from 0.
    const off_t from = std::max<off_t>(0, st.st_size - kTailBytes);
    bytes.resize(static_cast<std::size_t>(st.st_size - from));
    const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), from);
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  }
  ::close(fd);
  return bytes;
}

// The termination a text says last; Termination::NotStated for none.
Termination said(std::string_view text) {
  Termination last = Termination::NotStated;
  std::string letters;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    letters.clear();
    for (const char c : text.substr(0, end)) {
      // Without its spaces the letter-spaced line becomes one word, however wide the gaps are.
      if (c != ' ' && c != '\r') letters += c;
    }
    if (letters.find("Errortermination") != std::string::npos) {
      last = Termination::Error;
    } else if (letters.find("Normaltermination") != std::string::npos) {
      last = Termination::Normal;
    }
    // A last line without a newline has end equal to the size; the min keeps the step inside the
    // text.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return last;
}

}  // namespace

SolverTermination read_solver_termination(const std::string& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  // A folder that cannot be listed ends the loop through ec and gives NoFile, not an exception.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type;
    if (is_text_file_name(it->path().filename().string()) && it->is_regular_file(type))
      files.push_back(it->path());
  }
  // The same answer whatever order the folder lists its files in.
  std::sort(files.begin(), files.end());
  SolverTermination out;
  if (files.empty()) return out;
  out.how = Termination::NotStated;
  for (const fs::path& f : files) {
    const Termination t = said(tail(f));
    if (t == Termination::Error) return {Termination::Error, f.string()};
    // The first normal file in sorted order is the one named; later ones do not replace it.
    if (t == Termination::Normal && out.how != Termination::Normal) out = {t, f.string()};
  }
  return out;
}

const char* termination_text(Termination how) {
  switch (how) {
    case Termination::Normal:
      return "normal";
    case Termination::Error:
      return "error";
    case Termination::NotStated:
      return "not stated";
    case Termination::NoFile:
      return "no solver text file";
  }
  return "";
}

}  // namespace sm
