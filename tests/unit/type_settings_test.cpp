// How a print's type settings are read and refused, which language a label's characters show,
// and how a preview of several pages names its pictures.
#include "label/type_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/label_face.h"
#include "sheet/page_output.h"

namespace labeldesk {
namespace {

// Rows with an empty Refusal must be read, the others refused. The first row shows what empty
// settings stand for: DejaVu Sans Mono, left, not bold, zh-cn. "center" gives Centre and "zh"
// gives zh-cn, yet "Centre" with a capital is refused.
TEST(TypeSettings, EachSettingIsReadOrRefusedWithItsSentence) {
    const struct {
        // The settings as text, in the order ParseTypeSettings takes them; the fields after them
        // are what must come out. Rows fill the struct by position, so moving a field means
        // reordering the rows.
        const char *Font, *Align, *Bold, *Language;
        std::string Family;
        TextAlignment Align_;
        bool BoldFirstLine;
        std::string HanLanguage;
        // Part of the refusal to look for; empty marks a row that must be read.
        const char* Refusal;
    } cases[] = {
        {"", "", "", "", "DejaVu Sans Mono", TextAlignment::Left, false, "zh-cn", ""},
        {"Noto Sans CJK JP", "centre", "1", "ja", "Noto Sans CJK JP", TextAlignment::Centre, true,
         "ja", ""},
        {"DejaVu Sans", "center", "0", "zh", "DejaVu Sans", TextAlignment::Centre, false, "zh-cn",
         ""},
        {"", "right", "", "zh-tw", "DejaVu Sans Mono", TextAlignment::Right, false, "zh-tw", ""},
        {"Sans, Serif",
         "",
         "",
         "",
         "",
         {},
         false,
         "",
         "font \"Sans, Serif\" is not one font family's name (fc-list : family lists them)"},
        {"Tab\tFace", "", "", "", "", {}, false, "", "is not one font family's name"},
        {" DejaVu Sans", "", "", "", "", {}, false, "", "is not one font family's name"},
        {"",
         "Centre",
         "",
         "",
         "",
         {},
         false,
         "",
         "alignment \"Centre\" is not left, centre or right"},
        {"", "", "yes", "", "", {}, false, "", "bold first line \"yes\" is not 0 or 1"},
        {"",
         "",
         "",
         "zh-sg",
         "",
         {},
         false,
         "",
         "language \"zh-sg\" is none of ja, ko, zh-cn, zh-tw, zh-hk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Font) + "|" + c.Align + "|" + c.Bold + "|" + c.Language);
        const TypeChoice choice = ParseTypeSettings(c.Font, c.Align, c.Bold, c.Language);
        if (*c.Refusal) {
            EXPECT_FALSE(choice.Type);
            // A search, not a comparison: the rows with a tab and a leading blank give just the
            // end of the sentence, without the quoted name before it.
            EXPECT_NE(choice.Refusal.find(c.Refusal), std::string::npos) << choice.Refusal;
            continue;
        }
        // Stops the test if nothing was read, since the lines below reach through choice.Type.
        ASSERT_TRUE(choice.Type) << choice.Refusal;
        EXPECT_EQ(choice.Type->Font, c.Family);
        EXPECT_EQ(choice.Type->Align, c.Align_);
        EXPECT_EQ(choice.Type->BoldFirstLine, c.BoldFirstLine);
        EXPECT_EQ(choice.Type->HanLanguage, c.HanLanguage);
    }
}

// Kana in any line outweighs the choice passed in: "山田 さま" makes the whole label ja though zh-cn
// was asked. Hangul gives ko, even beside Han. Han, CJK punctuation and full-width Latin take the
// choice, while plain Latin lines give an empty language.
TEST(LabelLanguage, KanaIsJapaneseHangulKoreanAndHanAloneThePrintsChoice) {
    const struct {
        std::vector<std::string> Lines;
        const char* Han;
        const char* Language;
    } cases[] = {
        {{"Hans Mueller", "10115 Berlin"}, "zh-cn", ""},
        {{"北京市朝阳区", "王小明"}, "zh-cn", "zh-cn"},
        {{"東京都港区"}, "ja", "ja"},
        {{"東京都港区", "山田 さま"}, "zh-cn", "ja"},  // hiragana on another line
        {{"ｶﾀｶﾅ"}, "zh-tw", "ja"},                     // half-width katakana
        {{"서울특별시 中區"}, "ja", "ko"},             // hangul beside Han
        {{"Room 5", "〒100-0005"}, "zh-hk", "zh-hk"},  // CJK punctuation alone
        {{"Ｔｏｋｙｏ"}, "ko", "ko"},                  // full-width Latin
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Lines.front());
        EXPECT_EQ(LanguageOfLines(c.Lines, c.Han), c.Language);
    }
}

// The number goes before the ending, whose case is kept, and a name without an ending gets .png:
// "look" with 2 gives "look-2.png".
TEST(PreviewNames, SeveralPagesAreNumberedBeforeTheEnding) {
    EXPECT_EQ(PreviewPageName("labels.png", 1), "labels-1.png");
    EXPECT_EQ(PreviewPageName("out/Labels.PNG", 12), "out/Labels-12.PNG");
    EXPECT_EQ(PreviewPageName("look", 2), "look-2.png");
    EXPECT_TRUE(IsPreviewName("a.Png"));
    EXPECT_FALSE(IsPreviewName("png"));
    EXPECT_FALSE(IsPreviewName("labels.pdf"));
}

}  // namespace
}  // namespace labeldesk
