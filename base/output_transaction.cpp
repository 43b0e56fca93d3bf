#include "base/output_transaction.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

#include "base/errors.h"

namespace sm {

namespace fs = std::filesystem;

namespace {

// Distinguishes the temporaries of several transactions of one process.
std::atomic<unsigned> g_sequence{0};

fs::path sibling(const fs::path& target, const char* kind, unsigned sequence) {
  return target.parent_path() / fmt::format(".{}.{}-{}.{}{}", target.stem().string(), ::getpid(),
                                            sequence, kind, target.extension().string());
}

// The process that wrote a temporary of ours, from its name; nothing for other files.
std::optional<pid_t> writer_of(const std::string& name) {
  if (name.size() < 2 || name[0] != '.') return std::nullopt;
  std::string_view rest(name);
  std::size_t end = std::string_view::npos;
  if (rest.ends_with(".tmp")) {
    end = rest.size() - 4;
  } else {
    for (const std::string_view kind : {".partial", ".backup"}) {
      const std::size_t at = rest.rfind(kind);
      if (at == std::string_view::npos) continue;
      const std::string_view after = rest.substr(at + kind.size());
      // Nothing or one extension after the kind.
      if (!after.empty() && (after[0] != '.' || after.find('.', 1) != std::string_view::npos))
        continue;
      end = at;
      break;
    }
  }
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view stamp = rest.substr(0, end);  // ".<name>.<pid>[-<n>]"
  const std::size_t dot = stamp.rfind('.');
  if (dot == 0 || dot == std::string_view::npos) return std::nullopt;
  stamp.remove_prefix(dot + 1);
  if (const std::size_t dash = stamp.find('-'); dash != std::string_view::npos) {
    const std::string_view sequence = stamp.substr(dash + 1);
    if (sequence.empty() || sequence.find_first_not_of("0123456789") != std::string_view::npos)
      return std::nullopt;
    stamp = stamp.substr(0, dash);
  }
  pid_t pid = 0;
  const auto [p, ec] = std::from_chars(stamp.data(), stamp.data() + stamp.size(), pid);
  if (ec != std::errc() || p != stamp.data() + stamp.size() || pid <= 0) return std::nullopt;
  return pid;
}

bool runs(pid_t pid) { return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM; }

void flush_to_disk(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw IOError(std::strerror(errno));
  const int synced = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (synced != 0) throw IOError(std::strerror(error));
}

// Renames only reach the disk with their folder; a folder that cannot be
// flushed (some file systems refuse) is left to the system.
void flush_folder(const fs::path& folder) noexcept {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

std::string names(const std::vector<std::string>& list) {
  return list.empty() ? "none" : fmt::format("{}", fmt::join(list, ", "));
}

}  // namespace

int remove_stale_temporaries(const fs::path& folder) noexcept {
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const auto pid = writer_of(it->path().filename().string());
    if (!pid || runs(*pid)) continue;
    std::error_code type_error;
    if (!it->is_regular_file(type_error)) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

OutputTransaction::~OutputTransaction() {
  if (!done_) discard();
}

void OutputTransaction::make_folder(const fs::path& folder) {
  std::error_code ec;
  if (fs::exists(folder, ec) && !fs::is_directory(folder, ec)) {
    throw FileExistsError(fmt::format("[Errno 17] File exists: '{}'", folder.string()));
  }
  std::vector<fs::path> created;
  for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    created.insert(created.begin(), p);
    if (p == p.parent_path()) break;
  }
  fs::create_directories(folder, ec);
  if (ec) {
    throw IOError(
        fmt::format("cannot create the output folder {}: {}", folder.string(), ec.message()));
  }
  created_.insert(created_.end(), created.begin(), created.end());
}

std::string OutputTransaction::add(const fs::path& target, const std::string& what) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(fs::absolute(target, ec), ec);
  if (ec) resolved = fs::absolute(target).lexically_normal();
  if (const auto same = resolved_.find(resolved); same != resolved_.end()) {
    throw ValueError(fmt::format("{} and {} would both be written to {}.",
                                 outputs_[same->second].what, what, target.string()));
  }
  if (fs::is_directory(target, ec)) {
    throw IOError(fmt::format("cannot write {}: a folder has that name", target.string()));
  }
  const fs::path folder = target.parent_path();
  if (cleaned_.insert(folder).second) remove_stale_temporaries(folder.empty() ? "." : folder);
  const unsigned sequence = g_sequence++;
  outputs_.push_back(
      {target, sibling(target, "partial", sequence), sibling(target, "backup", sequence), what});
  resolved_.emplace(resolved, outputs_.size() - 1);
  return outputs_.back().temp.string();
}

std::vector<std::string> OutputTransaction::commit() {
  for (const Output& o : outputs_) {
    try {
      flush_to_disk(o.temp);
    } catch (const IOError& e) {
      throw IOError(fmt::format("cannot write {}: {}", o.target.string(), e.what()));
    }
  }
  // Each target in turn; an old file is kept under a second name (a hard
  // link) until all are in place, so that a failed rename can put it back.
  struct Placed {
    const Output* output;
    bool had_file, backed_up;
  };
  std::vector<Placed> placed;
  for (const Output& o : outputs_) {
    struct stat st {};
    const bool had_file = ::lstat(o.target.c_str(), &st) == 0;
    const bool backed_up = had_file && ::link(o.target.c_str(), o.backup.c_str()) == 0;
    if (::rename(o.temp.c_str(), o.target.c_str()) != 0) {
      const std::string reason = std::strerror(errno);
      if (backed_up) ::unlink(o.backup.c_str());
      // Put back in reverse order: an old file from its second name, a new
      // one removed. An old file without a second name is replaced for good.
      std::vector<bool> restored(placed.size());
      for (std::size_t i = placed.size(); i-- > 0;) {
        const Output& done = *placed[i].output;
        restored[i] = placed[i].backed_up ? ::rename(done.backup.c_str(), done.target.c_str()) == 0
                      : !placed[i].had_file ? ::unlink(done.target.c_str()) == 0
                                            : false;
      }
      std::vector<std::string> replaced, kept;
      for (std::size_t i = 0; i < placed.size(); ++i)
        (restored[i] ? kept : replaced).push_back(placed[i].output->target.string());
      for (auto rest = outputs_.begin() + static_cast<std::ptrdiff_t>(placed.size());
           rest != outputs_.end(); ++rest)
        kept.push_back(rest->target.string());
      const std::string failed = o.target.string();
      discard();
      throw IOError(fmt::format("cannot write {}: {}; replaced: {}; kept as they were: {}", failed,
                                reason, names(replaced), names(kept)));
    }
    placed.push_back({&o, had_file, backed_up});
  }
  done_ = true;
  std::set<fs::path> folders;
  for (const Output& o : outputs_) folders.insert(o.target.parent_path());
  for (const fs::path& folder : folders) flush_folder(folder);
  std::vector<std::string> written;
  for (const Output& o : outputs_) {
    ::unlink(o.backup.c_str());
    written.push_back(o.target.string());
  }
  return written;
}

void OutputTransaction::discard() noexcept {
  for (const Output& o : outputs_) {
    ::unlink(o.temp.c_str());
    ::unlink(o.backup.c_str());
  }
  outputs_.clear();
  // Folders made for this evaluation go again when they stayed empty.
  std::error_code ec;
  for (auto it = created_.rbegin(); it != created_.rend(); ++it) fs::remove(*it, ec);
  created_.clear();
  done_ = true;
}

}  // namespace sm
