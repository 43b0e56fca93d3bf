/*
 * Gives positional reads and buffered appends over one LSDA file, plus the integer fields that its
 * records are made of. Opening for reading only opens and measures the file; read_header must run
 * before fields are read, as it sets their widths and byte order. Small reads go through a window
 * of recently read bytes, while read_at goes straight to the file. Appended bytes collect in
 * wbuf_, so size_ counts them and disk_size_ does not until flush_buffer writes them out. Reads
 * that reach past disk_size_ and writes before the end flush first, which keeps both views
 * consistent.
 */
#include "binout/diskfile.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/errors.h"
#include "base/utf8.h"
#include "binout/byte_order.h"
#include "binout/lsda_error.h"
#include "binout/lsda_types.h"
#include "binout/storage.h"
#include "binout/system_reads.h"

namespace sm::lsda {

namespace {

// Checked after an append, so the buffer can exceed this by the length of one write.
constexpr std::size_t kWriteBuffer = 1 << 20;  // bytes

bool valid_width(int w) { return w == 1 || w == 2 || w == 4 || w == 8; }

}  // namespace

Layout Layout::native() {
  Layout layout;
  layout.big_endian = native_big_endian();
  return layout;
}

Diskfile::Diskfile(std::string name, std::string_view mode, const Layout& layout)
    : name_(std::move(name)) {
  // A constructor that throws gets no destructor call, so the descriptor has to be released here.
  try {
    mode_ = open_mode(mode, name_);
    // Set before opening, because open_for_reading picks O_RDWR or O_RDONLY by it.
    writable_ = mode_ != OpenMode::Read;
    if (creates(mode_)) {
      create(layout);
    } else {
      open_for_reading();
    }
  } catch (...) {
    release();
    throw;
  }
}

// Drops bytes still in wbuf_ without writing them; close() flushes first. Resetting fd_ makes a
// second call harmless.
void Diskfile::release() noexcept {
  window_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  wbuf_.clear();
}

// An error while flushing is lost here, so a caller who must know that the last bytes were written
// calls close() itself.
Diskfile::~Diskfile() {
  try {
    close();
  } catch (...) {  // NOLINT(bugprone-empty-catch): a destructor must not throw
  }
}

void Diskfile::fail_system(std::string_view action) const {
  // Copied first, since formatting the message may change errno. For the same reason this has to
  // be called directly after the failing system call.
  const int err = errno;
  const std::string message = fmt::format("{}: {}: {}", action, name_, std::strerror(err));
  if (err == ENOENT) throw FileNotFoundError(message);
  throw IOError(message);
}

void Diskfile::open_for_reading() {
  fd_ = ::open(name_.c_str(), (writable_ ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd_ < 0) fail_system("cannot open");
  struct stat st {};
  if (::fstat(fd_, &st) != 0) fail_system("cannot stat");
  if (!S_ISREG(st.st_mode)) {
    throw IOError(fmt::format("cannot open: {}: not a regular file", name_));
  }
  // Nothing is buffered yet, so both sizes start equal.
  size_ = disk_size_ = static_cast<std::uint64_t>(st.st_size);
  if (size_ < 8) {
    throw LsdaError(
        fmt::format("{}: the file has {} bytes, fewer than the 8 of an LSDA header", name_, size_));
  }
}

void Diskfile::read_header() {
  const unsigned char* h = window(0, 8);
  const int widths[4] = {h[1], h[2], h[3], h[4]};
  static constexpr const char* kWidthNames[4] = {"length", "offset", "command", "type"};
  for (int i = 0; i < 4; ++i) {
    if (!valid_width(widths[i])) {
      throw LsdaError(fmt::format("{}: header byte {} ({} width) is {}, expected 1, 2, 4 or 8",
                                  name_, i + 1, kWidthNames[i], widths[i]));
    }
  }
  lengthsize_ = widths[0];
  offsetsize_ = widths[1];
  commandsize_ = widths[2];
  typesize_ = widths[3];
  // The same convention as in create: 0 means big-endian, anything else little-endian.
  big_endian_ = h[5] == 0;
  // Byte 0 holds the header's length. Values below 8 count as 8, so records never start inside the
  // bytes just decoded.
  first_record_ = h[0] > 8 ? h[0] : 8;
  pos_ = first_record_;
}

void Diskfile::create(const Layout& layout) {
  fd_ = ::open(name_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) fail_system("cannot create");
  lengthsize_ = layout.lengthsize;
  offsetsize_ = layout.offsetsize;
  commandsize_ = layout.commandsize;
  typesize_ = layout.typesize;
  big_endian_ = layout.big_endian;
  if (!valid_width(lengthsize_) || !valid_width(offsetsize_) || !valid_width(commandsize_) ||
      !valid_width(typesize_) || layout.header_length < 8 || layout.header_length > 255) {
    throw ValueError(fmt::format("{}: invalid layout for a new LSDA file", name_));
  }
  // The length has to fit the single byte 0, hence the limit of 255 above; bytes from 6 on stay
  // zero.
  std::string header(static_cast<std::size_t>(layout.header_length), '\0');
  header[0] = static_cast<char>(layout.header_length);
  header[1] = static_cast<char>(lengthsize_);
  header[2] = static_cast<char>(offsetsize_);
  header[3] = static_cast<char>(commandsize_);
  header[4] = static_cast<char>(typesize_);
  header[5] = static_cast<char>(big_endian_ ? 0 : 1);
  first_record_ = static_cast<std::uint64_t>(layout.header_length);
  write_bytes(header.data(), header.size());
  // The record that links the first symbol table: a file's own start.
  write_field(lengthsize_ + commandsize_ + offsetsize_, lengthsize_, "length");
  write_field(SYMBOLTABLEOFFSET, commandsize_, "command");
  // Position of the offset field, still zero, that links the first symbol table. With an 8-byte
  // header, an 8-byte length and a 1-byte command it is 17.
  lastoffset_ = pos_;
  write_field(0, offsetsize_, "offset");
  ateof_ = true;
}

void Diskfile::check_range(std::uint64_t pos, std::uint64_t count_bytes,
                           std::string_view what) const {
  // Comparing with the remainder avoids a sum that could wrap around. With size 100 and pos 90, a
  // count of 10 passes and 11 throws; an empty range at the very end passes.
  if (pos > size_ || count_bytes > size_ - pos) {
    throw LsdaError(
        fmt::format("{}: {} of {} bytes at offset {} runs past the end of the file ({} bytes)",
                    name_, what, count_bytes, pos, size_));
  }
}

const unsigned char* Diskfile::fill_window_for(std::uint64_t pos, std::size_t count_bytes) const {
  // Must come first: fill_window subtracts pos from size_, which would wrap for a position past
  // the end.
  check_range(pos, count_bytes, "read");
  // Reads are positional, so a seek costs nothing; read ahead for the next
  // records: a solver's symbol table of a hundred states fits in one read.
  fill_window(pos, std::max<std::uint64_t>(count_bytes, kWindowBytes));
  // The pointer goes into the window, so it holds only until the next refill or write.
  return reinterpret_cast<const unsigned char*>(window_.data()) + (pos - window_pos_);
}

void Diskfile::fill_window(std::uint64_t pos, std::uint64_t count_bytes) const {
  const std::uint64_t want = std::min(count_bytes, size_ - pos);
  window_.resize(want);
  window_pos_ = pos;
  try {
    read_at(pos, window_.data(), want);
  } catch (...) {
    window_.clear();  // never hand out bytes that were not read
    throw;
  }
}

void Diskfile::read_ahead(std::uint64_t pos, std::uint64_t count_bytes) const {
  // A table's length comes from the file: bounded, it is only a size hint.
  constexpr std::uint64_t kMaxAhead = 64 * 1024 * 1024;
  // A hint past the end is ignored, where fill_window_for would throw.
  if (pos >= size_ || count_bytes == 0) return;
  const std::uint64_t want = std::min({count_bytes, kMaxAhead, size_ - pos});
  // Exactly what was asked: a window larger than the table would be copied for nothing.
  if (!holds(pos, want)) fill_window(pos, want);
}

// Copies what the system can give without waiting and returns its length, which may be less than
// asked. A result of 0 is no error; the bytes then have to come from an ordinary read.
std::size_t Diskfile::read_cached_at(std::uint64_t pos, void* out, std::size_t count_bytes) const {
  // Bytes past disk_size_ exist only in the write buffer, so the system cannot supply them.
  if (!probe_cache_.load(std::memory_order_relaxed) || fd_ < 0 || pos + count_bytes > disk_size_)
    return 0;
  const ssize_t got = system_reads().read_cached(fd_, out, count_bytes, pos);
  if (got >= 0) return static_cast<std::size_t>(got);
  // Not in memory, or a system or file system that cannot tell.
  if (errno != EAGAIN) probe_cache_.store(false, std::memory_order_relaxed);
  return 0;
}

void Diskfile::system_read_ahead(std::uint64_t pos, std::uint64_t count_bytes) const {
  if (fd_ >= 0) system_reads().read_ahead(fd_, pos, count_bytes);
}

void Diskfile::read_at(std::uint64_t pos, void* out, std::size_t count_bytes) const {
  check_range(pos, count_bytes, "read");
  if (count_bytes == 0) return;
  if (fd_ < 0) throw IOError(fmt::format("{}: the file is closed", name_));
  // Part of the range may still sit in wbuf_, where a read of the file would miss it.
  if (pos + count_bytes > disk_size_) flush_buffer();
  auto* dst = static_cast<char*>(out);
  while (count_bytes > 0) {
    const ssize_t got = system_reads().read(fd_, dst, count_bytes, pos);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail_system("cannot read");
    }
    // The range was within the known size, so an end of file here means the file has shrunk since.
    if (got == 0) throw LsdaError(fmt::format("{}: short read at offset {}", name_, pos));
    dst += got;
    pos += static_cast<std::uint64_t>(got);
    count_bytes -= static_cast<std::size_t>(got);
  }
}

// Does not check the position; a read from beyond the end fails later, in check_range.
void Diskfile::seek(std::uint64_t pos) {
  pos_ = pos;
  ateof_ = false;
}

void Diskfile::seek_end() {
  pos_ = size_;
  ateof_ = true;
}

std::pair<std::int64_t, std::int64_t> Diskfile::readcommand() {
  const std::int64_t length = read_field_at(pos_, lengthsize_);
  const std::int64_t command =
      read_field_at(pos_ + static_cast<std::uint64_t>(lengthsize_), commandsize_);
  // Moves on only after both reads, to the record's data. With widths 8 and 1, a record at 8
  // leaves pos_ at 17.
  pos_ += static_cast<std::uint64_t>(lengthsize_ + commandsize_);
  ateof_ = false;
  return {length, command};
}

std::int64_t Diskfile::readoffset() {
  const std::int64_t offset = read_field_at(pos_, offsetsize_);
  pos_ += static_cast<std::uint64_t>(offsetsize_);
  ateof_ = false;
  return offset;
}

void Diskfile::write_bytes(const void* data, std::size_t count_bytes) {
  if (!writable_ || fd_ < 0) throw IOError(fmt::format("{}: not open for writing", name_));
  window_.clear();  // what it held may be overwritten
  // Only a write exactly at the end is buffered, so wbuf_ is always one continuous piece that
  // starts at disk_size_.
  if (pos_ == size_) {
    wbuf_.append(static_cast<const char*>(data), count_bytes);
    pos_ += count_bytes;
    size_ = pos_;
    if (wbuf_.size() >= kWriteBuffer) flush_buffer();
    return;
  }
  // Buffered bytes go out first; flushed later, they would overwrite what is written here.
  flush_buffer();
  const auto* src = static_cast<const char*>(data);
  std::size_t left = count_bytes;
  while (left > 0) {
    const ssize_t put = ::pwrite(fd_, src, left, static_cast<off_t>(pos_));
    if (put < 0) {
      if (errno == EINTR) continue;
      fail_system("cannot write");
    }
    src += put;
    pos_ += static_cast<std::uint64_t>(put);
    left -= static_cast<std::size_t>(put);
  }
  // An overwrite may run past the end: 10 bytes at 95 of a 100-byte file make it 105. The buffer
  // is empty, so both sizes move together.
  if (pos_ > size_) size_ = disk_size_ = pos_;
}

void Diskfile::flush_buffer() const {
  std::size_t done = 0;
  while (done < wbuf_.size()) {
    const ssize_t put = ::pwrite(fd_, wbuf_.data() + done, wbuf_.size() - done,
                                 static_cast<off_t>(disk_size_ + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      fail_system("cannot write");
    }
    done += static_cast<std::size_t>(put);
  }
  // Advanced only once everything is written. After a failure the buffer and disk_size_ are
  // unchanged, and another flush rewrites the same bytes at the same place.
  disk_size_ += wbuf_.size();
  wbuf_.clear();
}

void Diskfile::write_field(std::int64_t value, int width, std::string_view what) {
  // Fields are signed, so one byte takes -128 to 127 and 200 is refused before anything is
  // written.
  if (!fits_signed(value, width)) {
    throw ValueError(
        fmt::format("{}: {} {} does not fit a {}-byte field", name_, what, value, width));
  }
  unsigned char buf[8];
  store_uint(buf, static_cast<std::uint64_t>(value), width, big_endian_);
  write_bytes(buf, static_cast<std::size_t>(width));
}

void Diskfile::write_field_at(std::uint64_t position, std::int64_t value, int width,
                              std::string_view what) {
  // Leaves the position behind the field and ateof_ false, so a caller who wants to append next
  // has to call seek_end.
  seek(position);
  write_field(value, width, what);
}

void Diskfile::flush() {
  if (fd_ < 0 || !writable_) return;
  flush_buffer();
}

void Diskfile::close() {
  if (fd_ < 0) return;
  if (writable_) {
    try {
      flush_buffer();
    } catch (...) {
      // The descriptor is closed even when the flush fails; the unwritten bytes are dropped and
      // the caller gets the error.
      release();
      throw;
    }
  }
  release();
}

}  // namespace sm::lsda
