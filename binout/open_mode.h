// How an LSDA file is opened: the mode texts of the format ("r", "r+", "w",
// "w+") are read once, where a file or a tree is opened.
#pragma once

#include <string_view>

namespace sm::lsda {

enum class OpenMode {
  Read,        // "r"
  ReadAppend,  // "r+": read, then append to the last file
  Create,      // "w": create, forgetting what was written once its table is out
  CreateKeep,  // "w+": create, keeping the tree of what was written
};

// A value error naming the text (and `file`, when given) for any other mode.
OpenMode open_mode(std::string_view text, std::string_view file = {});
const char* to_text(OpenMode mode);
inline bool creates(OpenMode m) { return m == OpenMode::Create || m == OpenMode::CreateKeep; }

}  // namespace sm::lsda
