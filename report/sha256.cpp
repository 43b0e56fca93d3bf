/*
 * Computes SHA-256 through libcrypto's EVP interface, for a file read in pieces or for bytes in
 * memory. Both functions feed a Digest and then take its hex text, so equal bytes give equal text
 * either way.
 */
#include "report/sha256.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "base/errors.h"

namespace sm {

namespace {

// One running hash: add() any number of times, then hex() once, since finalising ends the
// context's use until a new init.
class Digest {
 public:
  Digest() : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1)
      throw Error("SHA-256 is not available");
  }
  void add(const void* data, std::size_t size) { EVP_DigestUpdate(ctx_.get(), data, size); }
  std::string hex() {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx_.get(), out, &n);
    std::string text;
    text.reserve(2 * n);
    // Two digits per byte keep leading zeros (10 gives "0a"), so the 32 bytes make 64 characters.
    for (unsigned int i = 0; i < n; ++i) text += fmt::format("{:02x}", out[i]);
    return text;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx_;
};

}  // namespace

std::string sha256_of_file(const std::string& path, const std::atomic<bool>* cancel) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw IOError(fmt::format("cannot read {}: {}", path, std::strerror(errno)));
  Digest digest;
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    // A signal interrupted the read before any byte came; the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close may overwrite errno.
      const int error = errno;
      ::close(fd);
      throw IOError(fmt::format("cannot read {}: {}", path, std::strerror(error)));
    }
    if (n == 0) break;
    digest.add(buffer.data(), static_cast<std::size_t>(n));
    // Tested after each piece of at most 1 MiB, so an empty file ends without looking at the flag.
    if (cancel != nullptr && cancel->load()) {
      ::close(fd);
      throw Cancelled("Evaluation cancelled.");
    }
  }
  ::close(fd);
  return digest.hex();
}

std::string sha256_of_bytes(const std::string& bytes) {
  Digest digest;
  digest.add(bytes.data(), bytes.size());
  return digest.hex();
}

}  // namespace sm
