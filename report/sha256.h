// SHA-256 of a file's bytes, as lowercase hex (through OpenSSL's libcrypto).
#pragma once

#include <atomic>
#include <string>

namespace sm {

// I/O errors name the file and the system's reason.
// Stops with Cancelled within a megabyte once *cancel turns true.
std::string sha256_of_file(const std::string& path, const std::atomic<bool>* cancel = nullptr);
std::string sha256_of_bytes(const std::string& bytes);

}  // namespace sm
