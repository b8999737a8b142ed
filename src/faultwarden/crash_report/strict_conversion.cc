#include "crash_report/strict_conversion.h"

#include "mini_vitreon/base/escape_for_log.h"
#include "mini_vitreon/base/utf_conversion.h"

namespace crash_reporter {

// Text is well-formed exactly if it survives the lenient conversions there and back.

std::optional<std::wstring> StrictUtf8ToWide(std::string_view utf8) {
  std::wstring wide = base::ConvertUtf8ToWide(utf8);
  if (base::ConvertWideToUtf8(wide) != utf8) return std::nullopt;
  return wide;
}

std::optional<std::string> StrictWideToUtf8(std::wstring_view wide) {
  std::string utf8 = base::ConvertWideToUtf8(wide);
  if (base::ConvertUtf8ToWide(utf8) != wide) return std::nullopt;
  return utf8;
}

std::string Printable(std::wstring_view wide) {
  return StrictWideToUtf8(wide).value_or("[failed]");
}

std::string PrintableForLog(std::wstring_view wide) { return base::EscapeForLog(Printable(wide)); }

}  // namespace crash_reporter
