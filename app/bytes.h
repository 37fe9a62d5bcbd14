#pragma once
// The one bounded little-endian reader and writer of every byte format the game exchanges or keeps:
// a read that would pass the end fails instead, so a length is checked where it is read and nowhere
// else. And the one hash over bytes, of the checksums and the match hash, and the one reading of
// a whole file into bytes.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Reads bytes front to back. Every read returns false past the end, and the caller drops what it
// was reading; nothing is read that has not been checked to be there.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool Bytes(uint8_t* out, size_t count) {
    if (count > size_ - at_) return false;
    std::memcpy(out, data_ + at_, count);
    at_ += count;
    return true;
  }
  // The next `count` bytes where they lie, for a caller that reads them in place.
  bool View(size_t count, const uint8_t** out) {
    if (count > size_ - at_) return false;
    *out = data_ + at_;
    at_ += count;
    return true;
  }
  bool U8(uint8_t* out) { return Bytes(out, 1); }
  bool U16(uint16_t* out) { return Unsigned(out, 2); }
  bool U32(uint32_t* out) { return Unsigned(out, 4); }
  bool U64(uint64_t* out) { return Unsigned(out, 8); }
  // A text field of `fieldSize` bytes: printable ASCII, then zero bytes to the end.
  bool Text(size_t fieldSize, std::string* out) {
    if (fieldSize > size_ - at_) return false;
    const uint8_t* field = data_ + at_;
    size_t length = 0;
    while (length < fieldSize && field[length] != 0) {
      if (field[length] < 0x20 || field[length] > 0x7e) return false;
      ++length;
    }
    if (length == fieldSize) return false;
    for (size_t i = length; i < fieldSize; ++i) {
      if (field[i] != 0) return false;
    }
    out->assign(reinterpret_cast<const char*>(field), length);
    at_ += fieldSize;
    return true;
  }
  bool AtEnd() const { return at_ == size_; }
  size_t Position() const { return at_; }   // bytes read so far, for messages naming where
  size_t Remaining() const { return size_ - at_; }

 private:
  template <typename T>
  bool Unsigned(T* out, size_t count) {
    uint8_t bytes[8];
    if (!Bytes(bytes, count)) return false;
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i) value |= uint64_t(bytes[i]) << (8 * i);
    *out = T(value);
    return true;
  }

  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

class ByteWriter {
 public:
  void U8(uint8_t value) { bytes.push_back(value); }
  void U16(uint16_t value) { Unsigned(value, 2); }
  void U32(uint32_t value) { Unsigned(value, 4); }
  void U64(uint64_t value) { Unsigned(value, 8); }
  void Bytes(const uint8_t* data, size_t count) { bytes.insert(bytes.end(), data, data + count); }
  void Text(const std::string& text, size_t fieldSize) {
    assert(text.size() < fieldSize);
    Bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    bytes.insert(bytes.end(), fieldSize - text.size(), 0);
  }

  std::vector<uint8_t> bytes;

 private:
  void Unsigned(uint64_t value, size_t count) {
    for (size_t i = 0; i < count; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
  }
};

// `text` as a text field of `fieldSize` bytes holds it (ByteWriter::Text): cut to fit, a byte
// outside printable ASCII as '?'.
inline std::string FitText(const std::string& text, size_t fieldSize) {
  std::string fitted = text.substr(0, fieldSize - 1);
  for (char& c : fitted) {
    if (c < 0x20 || c > 0x7e) c = '?';
  }
  return fitted;
}

// FNV-1a 64 over the bytes, continuing from `hash`.
inline uint64_t Fnv1a(const void* data, size_t size, uint64_t hash = 0xcbf29ce484222325ull) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}

enum class FileRead { Ok, CannotOpen, CannotRead, TooLarge };

// The whole file at `path` into `bytes`, refused when it holds more than `cap` bytes; the reading
// stops there, so a huge file costs no more than the cap.
inline FileRead ReadFileBytes(const char* path, size_t cap, std::vector<uint8_t>* bytes) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return FileRead::CannotOpen;
  bytes->clear();
  uint8_t chunk[65536];
  size_t n = 0;
  bool fits = true;
  while (fits && (n = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
    fits = bytes->size() + n <= cap;
    if (fits) bytes->insert(bytes->end(), chunk, chunk + n);
  }
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  if (!fits) return FileRead::TooLarge;
  return readError ? FileRead::CannotRead : FileRead::Ok;
}
