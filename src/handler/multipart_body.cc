/*
 * Builds a multipart/form-data body as a queue of text and file pieces and streams it in chunks,
 * so that files are never loaded whole. The closing boundary is queued first, and each part is
 * inserted before it. Add every part before reading, and take the headers before the first
 * ReadChunk, because reading uses the pieces up and Size counts only what is left.
 */
#include "handler/multipart_body.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "faultbay/util/misc/uuid.h"
#include "mini_vitreon/base/format_string.h"

namespace faultbay::handler {
namespace {

// Random, so that no content can imitate it.
std::string NewBoundary() {
  UUID uuid;
  uuid.InitializeWithNew();
  return "faultbay-" + uuid.ToString();
}

// Percent-encodes what could end the quoted string or the header line.
std::string Quote(std::string_view name) {
  std::string quoted = "\"";
  for (const unsigned char c : name) {
    // The percent sign is encoded too, so that a literal %22 in a name differs from an encoded
    // quote. Bytes from 0x80 up pass unchanged, which keeps UTF-8 names intact.
    if (c < ' ' || c == '"' || c == '\\' || c == '%') {
      quoted += base::FormatString("%%%02X", c);
    } else {
      quoted += c;
    }
  }
  return quoted + '"';
}

}  // namespace

MultipartBody::MultipartBody() : boundary_(NewBoundary()) {
  const std::string closing = "--" + boundary_ + "--\r\n";
  pieces_.push_back({closing, nullptr, closing.size()});
}

void MultipartBody::AddField(std::string_view name, std::string_view value) {
  AddText(PartHeader(name) + "\r\n\r\n" + std::string(value) + "\r\n");
}

bool MultipartBody::AddFile(std::string_view name, std::string_view file_name,
                            FileReaderInterface& file) {
  const FileOffset size = file.Seek(0, SEEK_END);
  if (size < 0 || file.Seek(0, SEEK_SET) != 0) return false;
  AddText(PartHeader(name) + "; filename=" + Quote(file_name) +
          "\r\nContent-Type: application/octet-stream\r\n\r\n");
  // The reader is borrowed and must outlive the body. The size is fixed here: if the file shrinks
  // later, ReadChunk fails instead of sending less than was announced.
  if (size > 0) pieces_.insert(pieces_.end() - 1, {"", &file, static_cast<uint64_t>(size)});
  AddText("\r\n");
  return true;
}

std::map<std::string, std::string> MultipartBody::Headers() const {
  return {{"Content-Type", "multipart/form-data; boundary=" + boundary_},
          {"Content-Length", std::to_string(Size())}};
}

uint64_t MultipartBody::Size() const {
  uint64_t size = 0;
  for (const Piece& piece : pieces_) size += piece.size;
  return size;
}

FileOperationResult MultipartBody::ReadChunk(uint8_t* buffer, size_t max_size) {
  size_t filled = 0;
  while (filled < max_size && !pieces_.empty()) {
    Piece& piece = pieces_.front();
    const size_t count = std::min(max_size - filled, piece.size);
    if (piece.file == nullptr) {
      // A piece's size is what remains of it, so a text of 10 bytes with 4 left goes on at index
      // 6.
      std::memcpy(buffer + filled, &piece.text[piece.text.size() - piece.size], count);
    } else if (!piece.file->ReadExactly(buffer + filled, count)) {
      return -1;
    }
    filled += count;
    piece.size -= count;
    if (piece.size == 0) pieces_.pop_front();
  }
  return filled;
}

void MultipartBody::AddText(std::string text) {
  const size_t size = text.size();
  pieces_.insert(pieces_.end() - 1, {std::move(text), nullptr, size});
}

std::string MultipartBody::PartHeader(std::string_view name) const {
  return "--" + boundary_ + "\r\nContent-Disposition: form-data; name=" + Quote(name);
}

}  // namespace faultbay::handler
