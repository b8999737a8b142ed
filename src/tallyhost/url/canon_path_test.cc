/*
 * Compares the paths that CanonPath writes with tables of expected text and validity, ignoring the
 * reported range.
 */
#include "url/canon_path.h"

#include "gtest/gtest.h"
#include "url/url_testing.h"

namespace url {
namespace {

using namespace std::string_view_literals;

bool WritePath(std::string_view input, CanonOutput& output) {
  ComponentRange written;
  return CanonPath(input, output, written);
}

TEST(CanonPath, ResolvesSegments) {
  // A dot counts in either spelling, but an escaped slash does not split, so "..%2Fb" is one
  // ordinary segment.
  constexpr Case kCases[] = {
      {"", "/"},
      {"a", "/a"},
      {"\\a\\b\\", "/a/b/"},
      {"//a//", "//a//"},
      {"/a/./b/../c", "/a/c"},
      {"/a/%2e%2E/b", "/b"},
      {"/a/.%2e\\b/%2E", "/b/"},
      {"/a/b/..", "/a/"},
      {"/a//../b", "/a/b"},
      {"../../x", "/x"},
      {"/.../.a/a../%2e%2e%2e", "/.../.a/a../..."},
      {"/a/..%2Fb", "/a/..%2Fb"},
  };
  ExpectCases(kCases, WritePath);
}

TEST(CanonPath, KeepsOnlyTheEscapesItNeeds) {
  // A NUL makes the path invalid even when a later ".." removes its segment, as in "/%00/../x".
  constexpr Case kCases[] = {
      {"/ !\"#$%&'()*+,-.:;<=>?@[]^_`{|}~\x7F",
       "/%20!%22%23$%&'()*+,-.:;%3C=%3E%3F@[]%5E_%60%7B%7C%7D~%7F"},
      {"/%41%2F%2f%7e%2D%5f%21%5c%c3", "/A%2F%2f~-_%21%5c%c3"},
      {"/é\xFF\x01", "/%C3%A9%FF%01"},
      {"/%zz%4", "/%zz%4"},
      {"/x\0y"sv, "/x%00y", kInvalid},
      {"/%00/../x", "/x", kInvalid},
  };
  ExpectCases(kCases, WritePath);
}

TEST(CanonPath, DecodingNeverFormsANewEscape) {
  // In "/%4%31" the decoded "1" would complete "%41", so the stray "%" becomes "%25". In "/%%41/B"
  // it stays, because the "B" belongs to another segment.
  constexpr Case kCases[] = {
      {"/%%41B", "/%25AB"},       {"/%4%31", "/%2541"},   {"/%%32%65", "/%252e"},
      {"/%%%41B", "/%%25AB"},     {"/%%41", "/%A"},       {"/%%41/B", "/%A/B"},
      {"/%%47B%z%41", "/%GB%zA"}, {"/%20%41B", "/%20AB"}, {"/%/../a%41B", "/aAB"},
  };
  ExpectCases(kCases, WritePath);
}

}  // namespace
}  // namespace url
