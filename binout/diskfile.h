// One open LSDA file: its header widths and byte order, bounds-checked
// positional reads, and the writing of fields and bytes in the create and
// append modes (the records they make are lsda_write.cpp's). What to ask
// the system for, and when, is the read planner's (read_planner.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binout/byte_order.h"
#include "binout/open_mode.h"

namespace sm::lsda {

// The layout a new file is written with. Only tests choose other widths,
// byte orders or header lengths; the reader accepts them all.
struct Layout {
  int header_length = 8;  // bytes; a longer header is padded with zeros
  int lengthsize = 8;
  int offsetsize = 8;
  int commandsize = 1;
  int typesize = 1;
  bool big_endian = false;
  static Layout native();
};

class Diskfile {
 public:
  // Bytes a field read outside the window brings into it at least.
  static constexpr std::uint64_t kWindowBytes = 128 * 1024;

  // mode: "r", "r+" (read, then append), "w" or "w+" (create). A file
  // opened for reading is checked to be a regular file of at least a
  // header's bytes; read_header() then reads its widths.
  Diskfile(std::string name, std::string_view mode, const Layout& layout = Layout::native());
  ~Diskfile();
  Diskfile(const Diskfile&) = delete;
  Diskfile& operator=(const Diskfile&) = delete;

  const std::string& name() const { return name_; }
  // Its place among the files of one tree (0000, 0001, ...): reads go in
  // this order, file by file.
  std::size_t order() const { return order_; }
  void set_order(std::size_t order) { order_ = order; }
  OpenMode mode() const { return mode_; }
  int lengthsize() const { return lengthsize_; }
  int offsetsize() const { return offsetsize_; }
  int commandsize() const { return commandsize_; }
  int typesize() const { return typesize_; }
  bool big_endian() const { return big_endian_; }
  // Bytes after the name of a VARIABLE record.
  int comp1() const { return typesize_ + offsetsize_ + lengthsize_; }
  // Bytes of a DATA record before its name.
  int comp2() const { return lengthsize_ + commandsize_ + typesize_ + 1; }
  // Position of the first record (8, or a longer header's length).
  std::uint64_t first_record() const { return first_record_; }
  std::uint64_t size() const { return size_; }
  bool is_open() const { return fd_ >= 0; }
  // The open file's descriptor, for the read planner's questions to the system.
  int descriptor() const { return fd_; }
  // Reads the header's widths and byte order (files opened for reading).
  void read_header();

  // Position of the offset field a new symbol table is linked from.
  std::uint64_t lastoffset() const { return lastoffset_; }
  void set_lastoffset(std::uint64_t pos) { lastoffset_ = pos; }
  // True while the position is known to be at the end of the file.
  bool ateof() const { return ateof_; }
  void set_ateof(bool at_end) { ateof_ = at_end; }

  // Positional reads, safe from several threads on a file opened for reading.
  // They fail with LsdaError, naming the file and offset, rather than read short.
  void read_at(std::uint64_t pos, void* out, std::size_t count_bytes) const;
  // count_bytes bytes at pos through a read-ahead window, for the sequential
  // parse of symbol tables at open (one thread); valid until the next call.
  // Inline: opening a file asks for some fifty thousand fields, nearly all
  // already in the window.
  const unsigned char* window(std::uint64_t pos, std::size_t count_bytes) const {
    if (holds(pos, count_bytes))
      return reinterpret_cast<const unsigned char*>(window_.data()) + (pos - window_pos_);
    return fill_window_for(pos, count_bytes);
  }
  std::int64_t read_field_at(std::uint64_t pos, int width) const {
    return load_int(window(pos, static_cast<std::size_t>(width)), width, big_endian_);
  }
  // Makes the window hold up to count_bytes from pos (a symbol table whose
  // length is known or guessed), so that its records come from one read;
  // reads no more than that.
  void read_ahead(std::uint64_t pos, std::uint64_t count_bytes) const;
  // Reads what of [pos, pos + count_bytes) the system holds in memory, without
  // waiting for the disk; the number of bytes read from pos on (0 when none).
  std::size_t read_cached_at(std::uint64_t pos, void* out, std::size_t count_bytes) const;
  // The system's read-ahead of a range, started and left to it.
  void system_read_ahead(std::uint64_t pos, std::uint64_t count_bytes) const;
  // Throws unless [pos, pos + count_bytes) lies inside the file.
  void check_range(std::uint64_t pos, std::uint64_t count_bytes, std::string_view what) const;

  // Cursor operations of the record layer.
  std::uint64_t tell() const { return pos_; }
  void seek(std::uint64_t pos);
  void seek_end();
  std::pair<std::int64_t, std::int64_t> readcommand();  // length, command
  std::int64_t readoffset();
  // Writes a field of `width` bytes at the cursor (or at `position`) in the
  // file's byte order; a value error naming `what` when it does not fit.
  void write_field(std::int64_t value, int width, std::string_view what);
  void write_field_at(std::uint64_t position, std::int64_t value, int width, std::string_view what);
  void write_bytes(const void* data, std::size_t count_bytes);

  // Pushes buffered bytes to the system.
  void flush();
  void close();

 private:
  void open_for_reading();
  void create(const Layout& layout);
  void flush_buffer() const;
  // The window lies inside the file, so a range it holds needs no other check.
  bool holds(std::uint64_t pos, std::uint64_t count_bytes) const {
    return pos >= window_pos_ && count_bytes <= window_.size() &&
           pos - window_pos_ <= window_.size() - count_bytes;
  }
  const unsigned char* fill_window_for(std::uint64_t pos, std::size_t count_bytes) const;
  void fill_window(std::uint64_t pos, std::uint64_t count_bytes) const;
  void release() noexcept;
  [[noreturn]] void fail_system(std::string_view action) const;

  std::string name_;
  std::size_t order_ = 0;
  OpenMode mode_ = OpenMode::Read;
  int fd_ = -1;
  mutable std::string window_;  // bytes of the file from window_pos_ on
  mutable std::uint64_t window_pos_ = 0;
  std::uint64_t size_ = 0;  // including buffered bytes
  std::uint64_t pos_ = 0;
  std::uint64_t first_record_ = 8;
  int lengthsize_ = 8;
  int offsetsize_ = 8;
  int commandsize_ = 1;
  int typesize_ = 1;
  bool big_endian_ = false;
  bool writable_ = false;
  mutable std::string wbuf_;                     // bytes appended at the end, not yet written
  mutable std::uint64_t disk_size_ = 0;          // bytes the system holds
  mutable std::atomic<bool> probe_cache_{true};  // false once the system cannot tell
  std::uint64_t lastoffset_ = 0;
  bool ateof_ = false;
};

}  // namespace sm::lsda
