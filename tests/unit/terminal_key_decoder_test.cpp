#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace labeldesk {
namespace {

std::string Describe(const KeyDecoder::Result& result) {
    switch (result.What) {
        case KeyDecoder::Outcome::Nothing:
            return "nothing";
        case KeyDecoder::Outcome::NoKey:
            return "no key";
        case KeyDecoder::Outcome::Unfinished:
            return "unfinished";
        case KeyDecoder::Outcome::Key:
            return (result.Key.Extended ? "ext " : "char ") + std::to_string(result.Key.Code);
    }
    return "?";
}

// Feeds each burst of bytes in turn, taking keys until the decoder wants more; after the last
// burst the wait for more is over.
std::vector<std::string> Decode(const std::vector<std::string>& bursts, bool unicode = true) {
    KeyDecoder decoder(EscapeSequences(), unicode);
    std::vector<std::string> seen;
    for (std::size_t at = 0; at < bursts.size(); ++at) {
        decoder.Take(bursts[at]);
        const bool last = at + 1 == bursts.size();
        for (;;) {
            KeyDecoder::Result next = decoder.Next(false);
            if (next.What == KeyDecoder::Outcome::Unfinished && last) next = decoder.Next(true);
            if (next.What == KeyDecoder::Outcome::Nothing ||
                next.What == KeyDecoder::Outcome::Unfinished)
                break;
            seen.push_back(Describe(next));
        }
    }
    return seen;
}

using Keys = std::vector<std::string>;

TEST(KeyDecoderTest, BytesBecomeTheKeysTheyWereTypedAs) {
    struct Case {
        std::vector<std::string> Bursts;
        Keys Expected;
    };
    const Case cases[] = {
        {{"ab"}, {"char 97", "char 98"}},
        {{"\x1b[D"}, {"ext 75"}},
        // A sequence split over two reads is still one key.
        {{"\x1b", "[D"}, {"ext 75"}},
        {{"\x1b[1;5", "D"}, {"ext 115"}},
        // Escape alone once nothing more comes; Escape and then a letter typed after the wait.
        {{"\x1b"}, {"char 27"}},
        {{"\x1b[", ""}, {"char 27", "char 91"}},
        // Alt and a letter or digit, in one burst.
        {{"\x1bq"}, {"ext 16"}},
        {{"\x1b" "1"}, {"ext 120"}},
        {{"\x1b\x1b[A"}, {"char 27", "ext 72"}},
        {{"\x1b-"}, {"char 27", "char 45"}},
        // Sequences of keys the program does not know run no commands.
        {{"\x1b[200~p\x1b[201~"}, {"no key", "char 112", "no key"}},
        {{"\x1b[I\x1bOX", "n"}, {"no key", "no key", "char 110"}},
        // DEL, as most terminals send Backspace, and Enter.
        {{"\x7f\r"}, {"char 8", "char 13"}},
        // UTF-8, whole or in pieces; broken characters are dropped and what follows is kept.
        {{"\xc3\xa9"}, {"char 130"}},
        {{"\xc3", "\xa9"}, {"char 130"}},
        {{"\xe2\x94", "\x80"}, {"char 196"}},
        {{"\xff" "a"}, {"no key", "char 97"}},
        {{"\xc3" "a"}, {"no key", "char 97"}},
        {{"\xe2\x82\xac"}, {"no key"}},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& burst : c.Bursts) shown += "[" + burst.substr(burst[0] == 27) + "]";
        EXPECT_EQ(Decode(c.Bursts), c.Expected) << shown;
    }
}

// Outside UTF-8 a byte is a character of the locale: in the C locale, a byte above 127 is none.
TEST(KeyDecoderTest, OutsideUtf8EachByteIsACharacterOfTheLocale) {
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(Decode({"M\xc3\xbcller"}, false),
              (Keys{"char 77", "no key", "no key", "char 108", "char 108", "char 101", "char 114"}));
    std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
}  // namespace labeldesk
