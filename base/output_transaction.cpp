#include "base/output_transaction.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <string_view>

#include "base/errors.h"

namespace sm {

namespace fs = std::filesystem;

namespace {

// A temporary's name: ".<stem>.submarining-<host>-<pid>-<random>.<kind><ext>".
// The marker, host and random part make it a name no user and no other
// program picks; the host (a hash of its name) and the process id tell
// whether its writer is gone.
constexpr std::string_view kMarker = ".submarining-";
constexpr std::size_t kHostDigits = 8, kRandomDigits = 16;

std::string this_host() {
  static const std::string host = [] {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) name[0] = '\0';
    // FNV-1a: the same text gives the same digits on every machine.
    std::uint32_t h = 2166136261u;
    for (const char* c = name; *c != '\0'; ++c) {
      h ^= static_cast<unsigned char>(*c);
      h *= 16777619u;
    }
    return fmt::format("{:08x}", h);
  }();
  return host;
}

std::string random_part() {
  static std::mutex mutex;
  static std::mt19937_64 generator = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), static_cast<unsigned>(::getpid())};
    return std::mt19937_64(seed);
  }();
  const std::lock_guard<std::mutex> lock(mutex);
  return fmt::format("{:016x}", generator());
}

fs::path sibling(const fs::path& target, const char* kind, const std::string& stamp) {
  return target.parent_path() / fmt::format(".{}{}{}-{}-{}.{}{}", target.stem().string(), kMarker,
                                            this_host(), ::getpid(), stamp, kind,
                                            target.extension().string());
}

bool hex_digits(std::string_view s, std::size_t count) {
  return s.size() == count && s.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The host and process that wrote a temporary of ours, from its name; nothing
// for any other name.
struct Writer {
  std::string_view host;
  pid_t pid = 0;
};
std::optional<Writer> writer_of(std::string_view name) {
  if (name.size() < 2 || name[0] != '.') return std::nullopt;
  // "<kind><ext>" at the end: nothing or one extension after the kind.
  std::size_t kind_at = std::string_view::npos;
  for (const std::string_view kind : {".partial", ".backup"}) {
    const std::size_t at = name.rfind(kind);
    if (at == std::string_view::npos) continue;
    const std::string_view after = name.substr(at + kind.size());
    if (!after.empty() && (after[0] != '.' || after.find('.', 1) != std::string_view::npos))
      continue;
    kind_at = at;
    break;
  }
  if (kind_at == std::string_view::npos) return std::nullopt;
  // "<marker><host>-<pid>-<random>" just before it.
  const std::string_view head = name.substr(0, kind_at);
  const std::size_t marker = head.rfind(kMarker);
  if (marker == std::string_view::npos || marker == 0) return std::nullopt;
  std::string_view stamp = head.substr(marker + kMarker.size());
  const std::size_t first = stamp.find('-');
  const std::size_t last = stamp.rfind('-');
  if (first == std::string_view::npos || first == last) return std::nullopt;
  const std::string_view host = stamp.substr(0, first);
  const std::string_view pid_text = stamp.substr(first + 1, last - first - 1);
  if (!hex_digits(host, kHostDigits) || !hex_digits(stamp.substr(last + 1), kRandomDigits))
    return std::nullopt;
  pid_t pid = 0;
  const auto [p, ec] = std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), pid);
  if (ec != std::errc() || p != pid_text.data() + pid_text.size() || pid <= 0) return std::nullopt;
  return Writer{host, pid};
}

bool runs(pid_t pid) { return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM; }

// Opens a temporary to flush it; the reason of a failure as text.
int open_to_flush(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw IOError(std::strerror(errno));
  return fd;
}

void flush_to_disk(const fs::path& file) {
  const int fd = open_to_flush(file);
  const int synced = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (synced != 0) throw IOError(std::strerror(error));
}

// Past this many outputs on one file system, its data is flushed with one
// call for them all: one flush per file (a journal commit each) made saving
// hundreds of distance histories take seconds.
constexpr std::size_t kFlushedOneByOne = 8;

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

// Where an output's bytes go: the path itself, or the file its symbolic
// links lead to (as careful save routines do, the link stays a link).
fs::path follow_links(const fs::path& target) {
  fs::path p = target;
  for (int level = 0; level < 40; ++level) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<std::size_t>(n) >= link.size()) return p;  // changed under us
    link.resize(static_cast<std::size_t>(n));
    const fs::path next(link);
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  throw ValueError(
      fmt::format("cannot write {}: too many levels of symbolic links", target.string()));
}

// What a path that is no regular file is, for a message; empty for a regular
// file, for a folder (refused on its own) and for none at all.
std::string not_a_file(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return "";
  if (S_ISCHR(st.st_mode)) return "a character device";
  if (S_ISBLK(st.st_mode)) return "a block device";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "";
}

void refuse_non_file(const fs::path& target, const fs::path& file, const std::string& what) {
  const std::string kind = not_a_file(file);
  if (kind.empty()) return;
  throw ValueError(fmt::format(
      "{} would be written to {}, which is {}{}: outputs are regular files; nothing was "
      "written.",
      what, target.string(), file == target ? "" : fmt::format("a link to {}, ", file.string()),
      kind));
}

}  // namespace

int remove_stale_temporaries(const fs::path& folder) noexcept {
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const auto writer = writer_of(name);
    // Another machine's processes cannot be asked whether they still write.
    if (!writer || writer->host != this_host() || runs(writer->pid)) continue;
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
  const fs::path file = follow_links(target);
  if (fs::is_directory(file, ec)) {
    throw IOError(fmt::format("cannot write {}: a folder has that name", target.string()));
  }
  refuse_non_file(target, file, what);
  const fs::path folder = file.parent_path();
  const std::string stamp = random_part();
  Output output{target, file, sibling(file, "partial", stamp), sibling(file, "backup", stamp),
                what};
  refuse_input(output);
  if (cleaned_.insert(folder).second) remove_stale_temporaries(folder.empty() ? "." : folder);
  outputs_.push_back(std::move(output));
  resolved_.emplace(resolved, outputs_.size() - 1);
  return outputs_.back().temp.string();
}

void OutputTransaction::refuse_input(const Output& o) const {
  const InputFiles::Input* input = inputs_.find(o.file);
  if (input == nullptr) return;
  const std::string target = o.target.string();
  throw ValueError(
      target == input->path
          ? fmt::format(
                "{} would be written to {}, which is {} read as an input: nothing was written.",
                o.what, target, input->role)
          : fmt::format("{} would be written to {}, which is {} {} read as an input: nothing "
                        "was written.",
                        o.what, target, input->role, input->path));
}

void OutputTransaction::protect(const InputFiles& inputs) {
  inputs_.add_all(inputs);
  for (const Output& o : outputs_) refuse_input(o);
}

void OutputTransaction::flush_temporaries() const {
  std::map<dev_t, std::vector<const Output*>> by_device;
  for (const Output& o : outputs_) {
    struct stat st {};
    if (::stat(o.temp.c_str(), &st) != 0)
      throw IOError(fmt::format("cannot write {}: {}", o.target.string(), std::strerror(errno)));
    by_device[st.st_dev].push_back(&o);
  }
  for (const auto& [device, outputs] : by_device) {
    if (outputs.size() > kFlushedOneByOne) {
      // syncfs reports the write errors of every file of the system since its last call.
      const Output& any = *outputs.front();
      const int fd = open_to_flush(any.temp);
      const int synced = ::syncfs(fd);
      const int error = errno;
      ::close(fd);
      if (synced != 0)
        throw IOError(
            fmt::format("cannot write {}: {}", any.target.string(), std::strerror(error)));
      continue;
    }
    for (const Output* o : outputs) {
      try {
        flush_to_disk(o->temp);
      } catch (const IOError& e) {
        throw IOError(fmt::format("cannot write {}: {}", o->target.string(), e.what()));
      }
    }
  }
}

std::vector<std::string> OutputTransaction::commit() {
  flush_temporaries();
  // Each target in turn; an old file is kept under a second name (a hard
  // link) until all are in place, so that a failed rename can put it back.
  struct Placed {
    const Output* output;
    bool had_file, backed_up;
  };
  // What became a device or FIFO meanwhile is not replaced either, and
  // nothing is when one is.
  for (const Output& o : outputs_) refuse_non_file(o.target, o.file, o.what);
  std::vector<Placed> placed;
  for (const Output& o : outputs_) {
    struct stat st {};
    const bool had_file = ::lstat(o.file.c_str(), &st) == 0;
    const bool backed_up = had_file && ::link(o.file.c_str(), o.backup.c_str()) == 0;
    if (::rename(o.temp.c_str(), o.file.c_str()) != 0) {
      const std::string reason = std::strerror(errno);
      if (backed_up) ::unlink(o.backup.c_str());
      // Put back in reverse order: an old file from its second name, a new
      // one removed. An old file without a second name is replaced for good.
      std::vector<bool> restored(placed.size());
      for (std::size_t i = placed.size(); i-- > 0;) {
        const Output& done = *placed[i].output;
        restored[i] = placed[i].backed_up   ? ::rename(done.backup.c_str(), done.file.c_str()) == 0
                      : !placed[i].had_file ? ::unlink(done.file.c_str()) == 0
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
  // The renames, and the folders made for them, reach the disk with their parents.
  std::set<fs::path> folders;
  for (const Output& o : outputs_) folders.insert(o.file.parent_path());
  for (const fs::path& made : created_) folders.insert(made.parent_path());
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
