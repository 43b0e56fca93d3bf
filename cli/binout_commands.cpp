/*
 * Prints the result of a binout read, or every entry of the files' tree, as plain text or as JSON.
 * Variants are opened with std::visit and their numbers go through write_run, which both commands
 * share. The tree is walked with an explicit stack and each entry is read and written as it is
 * met, so output may already have begun when a later entry fails to read.
 */
#include "cli/binout_commands.h"

#include <variant>

#include "base/utf8.h"
#include "binout/binout.h"
#include "binout/lsda.h"
#include "formats/json_writer.h"

namespace sm::cli {

namespace {

// Only doubles are written differently in JSON. The integer overloads take the flag and ignore it,
// so that write_run can call one name whatever the element type.
void write_value(std::ostream& out, double v, bool json) {
  json ? write_json_number(out, v) : write_real(out, v);
}
void write_value(std::ostream& out, std::int64_t v, bool) { out << v; }
void write_value(std::ostream& out, std::uint64_t v, bool) { out << v; }

// Values [first, first + count) of a flat array, separated.
template <typename T, typename A>
void write_run(std::ostream& out, const std::vector<T, A>& values, std::size_t first,
               std::size_t count, const char* separator, bool json) {
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out << separator;
    write_value(out, values[first + i], json);
  }
}

void print_array(std::ostream& out, const Array& array, bool json) {
  std::visit(
      [&](const auto& values) {
        if (array.ndim() == 1) {
          if (json) {
            out << '[';
            write_run(out, values, 0, values.size(), ", ", true);
            out << "]\n";
          } else {
            write_run(out, values, 0, values.size(), "\n", false);
            // write_run puts separators only between values, so the last line still needs its end.
            // An empty array prints nothing in text form.
            if (!values.empty()) out << '\n';
          }
          return;
        }
        // Whatever is not one-dimensional is printed as rows, which lie one after another in the
        // flat array: with 3 columns, row 2 is values 6 to 8.
        const std::size_t rows = array.rows();
        const std::size_t columns = array.columns();
        if (json) out << '[';
        for (std::size_t r = 0; r < rows; ++r) {
          if (json) {
            out << (r > 0 ? ", [" : "[");
            write_run(out, values, r * columns, columns, ", ", true);
            out << ']';
          } else {
            write_run(out, values, r * columns, columns, ",", false);
            out << '\n';
          }
        }
        if (json) out << "]\n";
      },
      array.data);
}

void print_values(std::ostream& out, const lsda::Values& values, bool json) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        // Bytes and names are quoted as JSON strings in the text form too; the flag matters only
        // for the numbers in the last branch.
        if constexpr (std::is_same_v<T, lsda::Bytes>) {
          write_json_string(out, v.data);
        } else if constexpr (std::is_same_v<T, lsda::Names>) {
          out << '[';
          for (std::size_t i = 0; i < v.size(); ++i) {
            if (i > 0) out << ", ";
            write_json_string(out, v[i]);
          }
          out << ']';
        } else {
          out << '[';
          write_run(out, v, 0, v.size(), json ? ", " : ",", json);
          out << ']';
        }
      },
      values);
}

std::string child_path(const lsda::Symbol& dir, const lsda::Symbol& entry) {
  const std::string base = dir.path();
  // The root's path already ends in a slash: "/" and "a" give "/a", while "/a" and "b" give
  // "/a/b".
  return (base == "/" ? base : base + "/") + to_display_text(entry.name);
}

void print_entry(std::ostream& out, const lsda::Symbol& dir, const lsda::Symbol& entry, bool json) {
  const std::string path = child_path(dir, entry);
  if (entry.is_directory()) {
    if (json) {
      out << "{\"dir\": ";
      write_json_string(out, path);
      out << '}';
    } else {
      out << path << '\n';
    }
    return;
  }
  const lsda::Values values = entry.read();
  if (json) {
    out << "{\"var\": ";
    write_json_string(out, path);
    out << ", \"type\": " << entry.type << ", \"count\": " << entry.length;
    // The target of a link is printed beside the values that read() gave. lread() must hold Bytes
    // here, or std::get throws std::bad_variant_access.
    if (entry.type == lsda::LINK) {
      out << ", \"link\": ";
      write_json_string(out, std::get<lsda::Bytes>(entry.lread()).data);
    }
    out << ", \"values\": ";
    print_values(out, values, true);
    out << '}';
  } else {
    out << path << " type=" << entry.type << " count=" << entry.length;
    if (entry.type == lsda::LINK) {
      out << " link=" << to_display_text(std::get<lsda::Bytes>(entry.lread()).data);
    }
    out << " values=";
    print_values(out, values, false);
    out << '\n';
  }
}

// Every entry below `root` in pre-order, without recursion.
void print_tree(std::ostream& out, const lsda::Symbol& root, bool json, bool& first) {
  // Each level keeps its directory and the index of the child to print next. The root itself is
  // not printed, only what lies below it.
  std::vector<std::pair<const lsda::Symbol*, std::size_t>> stack{{&root, 0}};
  while (!stack.empty()) {
    auto& [dir, next] = stack.back();
    if (next == dir->children().size()) {
      stack.pop_back();
      continue;
    }
    // The index moves on before the push below, because emplace_back may move the stack's storage
    // and leave `dir` and `next` dangling. `entry` refers to the tree, not to the stack, and stays
    // valid.
    const lsda::Symbol& entry = *dir->children()[next++];
    if (json) out << (first ? "[\n  " : ",\n  ");
    first = false;
    print_entry(out, *dir, entry, json);
    if (entry.is_directory()) stack.emplace_back(&entry, 0);
  }
}

}  // namespace

void binout_read(std::ostream& out, const std::string& pattern,
                 const std::vector<std::string>& names, bool json) {
  const Binout binout(pattern);
  const ReadResult result = binout.read(names);
  if (const auto* list = std::get_if<lsda::Names>(&result)) {
    if (json) {
      print_values(out, *list, true);
      out << '\n';
    } else {
      for (const std::string& name : *list) out << name << '\n';
    }
  } else if (const auto* text = std::get_if<std::string>(&result)) {
    if (json) {
      write_json_string(out, *text);
      out << '\n';
    } else {
      out << *text << '\n';
    }
  } else {
    print_array(out, std::get<Array>(result), json);
  }
}

void binout_tree(std::ostream& out, const std::vector<std::string>& files, bool json) {
  const lsda::Lsda lsda(files, "r");
  bool first = true;
  print_tree(out, lsda.root(), json, first);
  // If `first` is still set, no entry was printed and the opening bracket is missing too, so an
  // empty tree is written as a whole "[]".
  if (json) out << (first ? "[]\n" : "\n]\n");
}

}  // namespace sm::cli
