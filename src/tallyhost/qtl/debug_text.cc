#include "qtl/debug_text.h"

#include <string>

#include "google/protobuf/descriptor.h"
#include "google/protobuf/text_format.h"
#include "qtl/redaction.pb.h"

namespace qtl {
namespace {

using ::google::protobuf::FieldDescriptor;
using ::google::protobuf::Message;
using ::google::protobuf::Reflection;
using ::google::protobuf::TextFormat;

// A value printer is not told whose value it prints, so this one remembers the field whose name
// came last. Unlike printers registered field by field, that also reaches into an expanded Any.
class RedactingPrinter final : public TextFormat::FastFieldValuePrinter {
 public:
  using FastFieldValuePrinter::PrintFieldName;

  void PrintFieldName(const Message& message, const Reflection* reflection,
                      const FieldDescriptor* field,
                      TextFormat::BaseTextGenerator* out) const override {
    in_redacted_field_ = field->options().GetExtension(redacted);
    FastFieldValuePrinter::PrintFieldName(message, reflection, field, out);
  }

  // Bytes fields arrive here too.
  void PrintString(const std::string& value, TextFormat::BaseTextGenerator* out) const override {
    if (in_redacted_field_) {
      out->PrintLiteral("[REDACTED]");
    } else {
      FastFieldValuePrinter::PrintString(value, out);
    }
  }

 private:
  mutable bool in_redacted_field_ = false;
};

}  // namespace

std::string DebugText(const Message& message) {
  TextFormat::Printer printer;
  printer.SetExpandAny(true);
  printer.SetDefaultFieldValuePrinter(new RedactingPrinter);  // The printer takes ownership.
  std::string text;
  printer.PrintToString(message, &text);
  return text;
}

}  // namespace qtl
