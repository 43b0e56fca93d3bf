// Command and type codes of the LSDA container, and the values it hands out.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace sm::lsda {

// Record commands.
inline constexpr int CD = 2;
inline constexpr int DATA = 3;
inline constexpr int VARIABLE = 4;
inline constexpr int BEGINSYMBOLTABLE = 5;
inline constexpr int ENDSYMBOLTABLE = 6;
inline constexpr int SYMBOLTABLEOFFSET = 7;

// Type codes; 0 marks a directory in the tree and never stands in a file.
inline constexpr int DIRECTORY = 0;
inline constexpr int I1 = 1;
inline constexpr int I2 = 2;
inline constexpr int I4 = 3;
inline constexpr int I8 = 4;
inline constexpr int U1 = 5;
inline constexpr int U2 = 6;
inline constexpr int U4 = 7;
inline constexpr int U8 = 8;
inline constexpr int R4 = 9;
inline constexpr int R8 = 10;
inline constexpr int LINK = 11;

// Values are decoded from the file's bytes bit for bit: the platform must
// have the element sizes of the format.
static_assert(sizeof(std::int8_t) == 1 && sizeof(std::int16_t) == 2);
static_assert(sizeof(std::int32_t) == 4 && sizeof(std::int64_t) == 8);
static_assert(sizeof(float) == 4 && sizeof(double) == 8);
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559);

inline bool valid_type(std::int64_t type) { return type >= I1 && type <= LINK; }

// Element size in bytes of a valid type code.
inline int element_size(int type) {
  static constexpr int sizes[] = {0, 1, 2, 4, 8, 1, 2, 4, 8, 4, 8, 1};
  return sizes[type];
}

inline bool is_real(int type) { return type == R4 || type == R8; }

using Int64s = std::vector<std::int64_t>;    // I1 to U4 and I8
using UInt64s = std::vector<std::uint64_t>;  // U8
// Leaves a new element uninitialised instead of zeroing it: the reader
// writes every value of an array it allocates, and zeroing a run's tens of
// megabytes first costs as much as widening them.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  explicit UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

using Reals = std::vector<double, UninitialisedAllocator<double>>;  // R4 (widened exactly) and R8
using Names = std::vector<std::string>;                             // the entries of a directory
struct Bytes {                                                      // LINK text or raw bytes
  std::string data;
  bool operator==(const Bytes&) const = default;
};

// What reading an entry gives: one typed contiguous array, never an object per value.
using Values = std::variant<Int64s, UInt64s, Reals, Bytes, Names>;

// The kind of array a type code decodes into.
enum class ArrayKind { Int, UInt, Real, Bytes };
inline ArrayKind array_kind(int type) {
  if (type == U8) return ArrayKind::UInt;
  if (is_real(type)) return ArrayKind::Real;
  if (type == LINK) return ArrayKind::Bytes;
  return ArrayKind::Int;
}

}  // namespace sm::lsda
