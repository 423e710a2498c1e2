// How a data file's encoding is told from its bytes and the user's setting.
#include "store/file_encoding.h"

#include <gtest/gtest.h>

namespace labeldesk {
namespace {

// Each row gives bytes and a setting, and the three answers expected. Cp437 as the setting is
// final. Otherwise bytes above 127 decide: all valid UTF-8 means UTF-8, anything else means code
// page 437. With ASCII alone the setting decides, and Detect falls to code page 437.
TEST(FileEncodingTest, OneRuleTellsTheEncodingsApart) {
    constexpr EncodingSetting Detect = EncodingSetting::Detect;
    constexpr TextEncoding Cp437 = TextEncoding::Cp437;
    constexpr TextEncoding Utf8 = TextEncoding::Utf8;
    struct Case {
        const char* Name;
        std::string Bytes;
        EncodingSetting Setting;
        TextEncoding Encoding;
        // True only if the mark is taken as a mark, which needs the text after it to be valid
        // UTF-8. Otherwise its three bytes count as ordinary text.
        bool Mark;
        // True where UTF-8 is asked for but the bytes are not UTF-8: the file is still read as
        // code page 437, and the wish is reported separately.
        bool MadeUtf8;
    };
    // The malformed rows follow the UTF-8 rules one by one: C0 AF spells "/" in two bytes where
    // one is enough, ED A0 80 would be U+D800, F4 90 80 80 would be U+110000, and a final C3 lacks
    // its second byte.
    const Case cases[] = {
        {"ASCII alone", "CODE\r\nKEY\r\n", Detect, Cp437, false, false},
        {"ASCII alone, UTF-8 asked for", "CODE\r\n", EncodingSetting::Utf8, Utf8, false, false},
        {"code page 437", "caf\x82\r\n", Detect, Cp437, false, false},
        {"code page 437, UTF-8 asked for", "caf\x82\r\n", EncodingSetting::Utf8, Cp437, false,
         true},
        {"UTF-8", "CAF\xC3\x89-1\r\n", Detect, Utf8, false, false},
        {"UTF-8 with its mark",
         "\xEF\xBB\xBF"
         "CODE\r\n",
         Detect, Utf8, true, false},
        {"a mark, then bytes that are not UTF-8: code page 437, the mark's bytes its glyphs",
         "\xEF\xBB\xBF\x82\r\n", Detect, Cp437, false, false},
        {"a mark, then bytes that are not UTF-8, UTF-8 asked for", "\xEF\xBB\xBF\x82\r\n",
         EncodingSetting::Utf8, Cp437, false, true},
        {"a mark, then a character cut short",
         "\xEF\xBB\xBF"
         "C\xC3",
         Detect, Cp437, false, false},
        {"an over-long form", "\xC0\xAF\r\n", Detect, Cp437, false, false},
        {"a surrogate", "\xED\xA0\x80\r\n", Detect, Cp437, false, false},
        {"past U+10FFFF", "\xF4\x90\x80\x80\r\n", Detect, Cp437, false, false},
        {"a character cut short", "CAF\xC3", Detect, Cp437, false, false},
        {"valid UTF-8 read as code page 437", "CAF\xC3\x89\r\n", EncodingSetting::Cp437, Cp437,
         false, false},
        {"a mark read as code page 437",
         "\xEF\xBB\xBF"
         "C\r\n",
         EncodingSetting::Cp437, Cp437, false, false},
        {"empty", "", Detect, Cp437, false, false},
    };
    for (const Case& c : cases) {
        const FileEncoding found = EncodingOfText(c.Bytes, c.Setting);
        EXPECT_EQ(found.Encoding, c.Encoding) << c.Name;
        EXPECT_EQ(found.HasByteOrderMark, c.Mark) << c.Name;
        EXPECT_EQ(found.ToBeMadeUtf8, c.MadeUtf8) << c.Name;
    }
    // A new file has no bytes to look at, so the setting alone decides, with the same result as
    // for ASCII alone.
    EXPECT_EQ(EncodingOfNewFile(Detect), Cp437);
    EXPECT_EQ(EncodingOfNewFile(EncodingSetting::Utf8), Utf8);
}

TEST(FileEncodingTest, TheSettingNamesOneOfTwoEncodingsOrIsRefused) {
    EXPECT_EQ(ParseEncodingSetting("").Setting, EncodingSetting::Detect);
    for (const char* utf8 : {"utf-8", "UTF-8", "utf8", "UTF_8"})
        EXPECT_EQ(ParseEncodingSetting(utf8).Setting, EncodingSetting::Utf8) << utf8;
    for (const char* cp437 : {"cp437", "CP437", "ibm437"})
        EXPECT_EQ(ParseEncodingSetting(cp437).Setting, EncodingSetting::Cp437) << cp437;
    const EncodingChoice latin = ParseEncodingSetting("latin1");
    // The refusal repeats the value as the user wrote it. Callers show this text unchanged, so a
    // new wording also changes what the label reading tests expect.
    EXPECT_EQ(latin.Refusal,
              "LABELDESK_ENCODING \"latin1\" is no encoding labeldesk knows: use utf-8 or cp437");
}

// A file is looked over a chunk at a time: wherever the chunks break, even inside a character or
// the mark, the answer is the one the whole text gives.
TEST(FileEncodingTest, ALookInChunksGivesWhatTheWholeTextGives) {
    // The texts mix valid and malformed endings. In C3 A9 C0 AF a good character comes first, so a
    // look that settled on UTF-8 at once would be wrong.
    const std::string texts[] = {
        "\xEF\xBB\xBF"
        "A\x82",
        "CAF\xC3\x89-1\r\n\xE6\x9D\xB1",
        "caf\x82\r\n",
        "CODE\r\n",
        "A\xE2\x82",
        "\xF0\x9F\x98\x80\xED\xA0\x80",
        "\xC3\xA9\xC0\xAF",
        "",
    };
    for (const std::string& text : texts)
        for (const EncodingSetting setting :
             {EncodingSetting::Detect, EncodingSetting::Utf8, EncodingSetting::Cp437})
            for (std::size_t first = 0; first <= text.size(); ++first)
                for (std::size_t second = first; second <= text.size(); ++second) {
                    // A look gathers state over its Add calls, so each split needs a fresh one.
                    // The two cut points give three chunks, some of them empty: a text of three
                    // bytes is split in ten ways.
                    EncodingLook look;
                    look.Add(std::string_view(text).substr(0, first));
                    look.Add(std::string_view(text).substr(first, second - first));
                    look.Add(std::string_view(text).substr(second));
                    const FileEncoding whole = EncodingOfText(text, setting);
                    // Asked for only after the last chunk, because a character still incomplete,
                    // such as E2 82, is malformed only once no more bytes can follow.
                    const FileEncoding chunked = look.Result(setting);
                    EXPECT_EQ(chunked.Encoding, whole.Encoding) << text << " " << first << second;
                    EXPECT_EQ(chunked.HasByteOrderMark, whole.HasByteOrderMark) << text;
                    EXPECT_EQ(chunked.ToBeMadeUtf8, whole.ToBeMadeUtf8) << text;
                }
}

}  // namespace
}  // namespace labeldesk
