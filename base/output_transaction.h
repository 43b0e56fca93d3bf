// Everything an evaluation (or a Save) writes, replaced all together or not
// at all: each output is written to a temporary beside its target, every
// temporary is flushed to disk, and only then are they renamed over their
// targets. Until then the user's files stay as they were; a failure or a
// cancel removes the temporaries and the folders made for them.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/input_files.h"

namespace sm {

class OutputTransaction {
 public:
  OutputTransaction() = default;
  // Discards whatever was not committed.
  ~OutputTransaction();
  OutputTransaction(const OutputTransaction&) = delete;
  OutputTransaction& operator=(const OutputTransaction&) = delete;

  // Creates the folder with its parents; a file of that name is a file-exists
  // error. Folders made here are removed again when nothing is committed.
  void make_folder(const std::filesystem::path& folder);

  // The temporary to write `target` to: beside it, with its extension (which
  // may choose the format). `what` names the output in messages ("the
  // superplot"). A symbolic link is followed: its target is replaced, the
  // link stays. Refused before anything is written: two outputs that resolve
  // to one file, a target that is a device, FIFO or socket, and one that is
  // an input of the command (value errors); a folder under the target's name
  // (an I/O error). The first output into a folder clears it of the
  // temporaries of evaluations that were killed.
  std::string add(const std::filesystem::path& target, const std::string& what);

  // The command's inputs: an output that is one of them is refused, among
  // the outputs added so far (still before anything is renamed) and those
  // added later.
  void protect(const InputFiles& inputs);

  // Flushes every temporary to disk, then renames each over its target.
  // Should a rename fail, the outputs already renamed are put back as they
  // were and the message says what was replaced and what was kept. Returns
  // the targets in the order they were added.
  std::vector<std::string> commit();

  // Removes the temporaries and the folders made for them.
  void discard() noexcept;

 private:
  struct Output {
    std::filesystem::path target;  // as the user named it, for messages
    std::filesystem::path file;    // where it goes: the target, its links followed
    std::filesystem::path temp, backup;
    std::string what;
  };
  void refuse_input(const Output& output) const;
  // Every temporary's bytes on disk: one by one, or a whole file system at once.
  void flush_temporaries() const;

  std::vector<Output> outputs_;
  std::vector<std::filesystem::path> created_;  // outermost first
  // Targets as the system resolves them, to their output.
  std::map<std::filesystem::path, std::size_t> resolved_;
  std::set<std::filesystem::path> cleaned_;  // folders cleared of stale temporaries
  InputFiles inputs_;
  bool done_ = false;  // committed or discarded
};

// Removes from `folder` the temporaries this program made on this machine
// whose process no longer runs
// (".<stem>.submarining-<host>-<pid>-<random>.partial<ext>" and ".backup<ext>").
// Nothing else is touched: not another machine's (its processes cannot be
// asked), not a user's look-alike. Returns how many it removed.
int remove_stale_temporaries(const std::filesystem::path& folder) noexcept;

}  // namespace sm
