/*
 * Unit tests for the flows' shared helpers, each called directly with literal inputs: key strength
 * parsed from text, lines split on any line end, names cut and joined into container stems,
 * session keys made, and small files read under a size cap. No fixture or state is shared between
 * tests.
 */
#include "app/flows/FlowCommon.h"

#include <gtest/gtest.h>

#include "app/flows/EncryptionFlow.h"
#include "platform/tests/TempFolder.h"

namespace corvane {
namespace {

// Text is accepted when it is decimal with an optional leading '+' and any leading zeros, and the
// value is 48 to 16384 inclusive.
TEST(KeyStrengthFromText, ReadsDecimalIntegersInTheUsableRange) {
  EXPECT_EQ(KeyStrengthFromText("1024"), 1024);
  EXPECT_EQ(KeyStrengthFromText("+256"), 256);
  EXPECT_EQ(KeyStrengthFromText("48"), 48);
  EXPECT_EQ(KeyStrengthFromText("16384"), 16384);
  EXPECT_EQ(KeyStrengthFromText("002048"), 2048);
}

TEST(KeyStrengthFromText, OtherTextIsAConversionErrorAndOtherNumbersAreRefused) {
  // Text that is not wholly a decimal integer throws EConvertError quoting the text, including
  // surrounding spaces, a trailing CR and full-width digits; 4294968320 is 2^32 + 1024, so it
  // would read as 1024 if it wrapped at 32 bits.
  for (const char* text : {"", "abc", "10 24", "1024 ", " 1024", "0x400", "-", "+", "1e3", "1024\r",
                           "１０２４", "4294968320", "99999999999999999999999"}) {
    try {
      KeyStrengthFromText(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const EConvertError& error) {
      EXPECT_EQ(std::string(error.what()), "'" + std::string(text) + "' は正しい整数値ではありません");
    }
  }
  // 47 would give blocks of no character. Values past 32 bits are not integers at all (above).
  for (const char* text : {"47", "0", "-1024", "16385", "-2147483648", "2147483647"}) {
    EXPECT_THROW(KeyStrengthFromText(text), EKeyStrength) << text;
  }
}

// Each of CRLF, LF and a lone CR ends one line, and a final line end adds no empty line; "\r\r"
// and "\n\n" each leave one empty line between.
TEST(SplitLines, AcceptsEveryLineEnd) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(SplitLines("a\r\nb\r\nc\r\n"), (Lines{"a", "b", "c"}));
  EXPECT_EQ(SplitLines("a\nb\nc"), (Lines{"a", "b", "c"}));
  EXPECT_EQ(SplitLines("a\rb\rc\r"), (Lines{"a", "b", "c"}));
  EXPECT_EQ(SplitLines("a\r\rb\n\nc"), (Lines{"a", "", "b", "", "c"}));
  EXPECT_EQ(SplitLines("a\n\r"), (Lines{"a", ""}));  // LF then a lone CR: two ends
  EXPECT_EQ(SplitLines(""), Lines{});
}

// CutLastFour counts UTF-8 characters, not bytes: "日本語テキスト" (7 characters) keeps 3, "README" keeps
// "RE", and four or fewer characters leave "".
TEST(NameRule, CutsFourCharactersWithoutSplittingOne) {
  const std::pair<const char*, const char*> cases[] = {
      {"notes.txt", "notes"},
      {"README", "RE"},
      {"abcd", ""},
      {"a.b", ""},
      {"", ""},
      {"x.tar.gz", "x.ta"},
      {"日本語.txt", "日本語"},
      {"日本語テキスト", "日本語"},
      {"日本", ""},
  };
  for (const auto& [name, cut] : cases) EXPECT_EQ(CutLastFour(name), cut) << name;
}

// The stem is the whole source name, "_" and the recipient key file's name less its last four
// characters, so ".KVK" goes and report.pdf and report.txt no longer share a stem.
TEST(NameRule, StemJoinsTheWholeSourceNameAndTheRecipientName) {
  const std::pair<const char*, const char*> cases[] = {
      {"report.pdf", "report.pdf_bob@example.com"},
      {"report.txt", "report.txt_bob@example.com"},  // no longer the same stem as report.pdf's
      {"photo.jpeg", "photo.jpeg_bob@example.com"},
      {"archive.tar.gz", "archive.tar.gz_bob@example.com"},
      {"Makefile", "Makefile_bob@example.com"},
      {"abc", "abc_bob@example.com"},
      {"日本語.txt", "日本語.txt_bob@example.com"},
  };
  for (const auto& [source, stem] : cases) EXPECT_EQ(ContainerStemFor(source, "bob@example.com.KVK"), stem);
}

// Every character lies between '<' and 'O'; a second call differing shows the key is not fixed.
TEST(SessionKey, HasThirtyTwoCharactersFromLessThanToCapitalO) {
  const std::string first = NewSessionKey();
  ASSERT_EQ(first.size(), kSessionKeyLength);
  for (char c : first) EXPECT_TRUE(c >= '<' && c <= 'O') << c;
  EXPECT_NE(NewSessionKey(), first);
}

// The size limit is inclusive: 100 bytes read under a limit of 100 but throw under 99.
TEST(ReadSmallFile, RefusesFoldersMissingFilesAndOversizedFiles) {
  testing::TempFolder folder;
  testing::WriteFile(folder / "f", std::string(100, 'x'));
  EXPECT_EQ(ReadSmallFile(folder / "f", 100).size(), 100u);
  EXPECT_THROW(ReadSmallFile(folder / "f", 99), EFileError);
  EXPECT_THROW(ReadSmallFile(folder / "missing", 100), EFileError);
  EXPECT_THROW(ReadSmallFile(folder.path(), 100), EFileError);
}

}  // namespace
}  // namespace corvane
