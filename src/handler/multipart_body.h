#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "faultbay/util/file/file_reader.h"
#include "faultbay/util/net/http_transport.h"

namespace faultbay::handler {

// A multipart/form-data body that streams its files. Add all parts before the first read.
class MultipartBody final : public HTTPRequestBody {
 public:
  MultipartBody();

  void AddField(std::string_view name, std::string_view value);

  // Adds all of `file`, which must outlive the body. Returns false if its size is unknown.
  bool AddFile(std::string_view name, std::string_view file_name, FileReaderInterface& file);

  // The content type and length of the parts added so far.
  std::map<std::string, std::string> Headers() const;

  // The length of the parts added so far, in bytes.
  uint64_t Size() const;

  FileOperationResult ReadChunk(uint8_t* buffer, size_t max_size) override;

 private:
  // `size` bytes of `file` or, without one, the last `size` bytes of `text`.
  struct Piece {
    std::string text;
    FileReaderInterface* file;
    uint64_t size;
  };

  void AddText(std::string text);
  std::string PartHeader(std::string_view name) const;

  const std::string boundary_;
  // What remains to be read. The closing boundary is always the last.
  std::deque<Piece> pieces_;
};

}  // namespace faultbay::handler
