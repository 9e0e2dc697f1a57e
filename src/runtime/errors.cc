#include "runtime/errors.h"

namespace classno {

CodeAddress CodeAddressOf(const SourcePlace& where) {
  return CodeAddressOf(where.file_name(), where.line());
}

CodeAddress CodeAddressOf(std::string_view file, std::uint_least32_t line) {
  // The segment names the source file (by its name inside src/, so the
  // address does not depend on where the tree was checked out), the offset
  // the line within it.
  if (auto pos = file.rfind("src/"); pos != std::string_view::npos) {
    file.remove_prefix(pos + 4);
  }
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : file) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  const auto segment = static_cast<std::uint16_t>(hash ^ (hash >> 16));
  const auto offset = static_cast<std::uint16_t>(line);
  return CodeAddress{segment, offset};
}

RunTimeError OutOfMemoryError(const SourcePlace& where) {
  return RunTimeError{kOutOfMemory, CodeAddressOf(where)};
}

void RaiseError(std::uint16_t code, const SourcePlace& where) {
  throw RunTimeError{code, CodeAddressOf(where)};
}

void RaiseStop(int signal_number) { throw StopRequest{signal_number}; }

}  // namespace classno
