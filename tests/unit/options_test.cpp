// The command lines of labeldesk-csv and labeldesk-sheet, read a step at a time with getopt_long.
#include "system/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace labeldesk {
namespace {

enum { Key = FirstLongOption, Outline };

// What a reader finds in `args`, one word a step: "key=V", "outline", "o=V", "h", "operand X",
// "refused X", "missing X".
std::vector<std::string> Read(std::vector<std::string> args) {
    args.insert(args.begin(), "labeldesk-test");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ArgumentReader reader(
        static_cast<int>(args.size()), argv.data(), "ho:",
        {{"key", required_argument, nullptr, Key}, {"outline", no_argument, nullptr, Outline}});
    std::vector<std::string> seen;
    for (NextArgument next = reader.Next(); next.What != NextArgument::Kind::End;
         next = reader.Next()) {
        switch (next.What) {
            case NextArgument::Kind::Operand:
                seen.push_back("operand " + next.Text);
                break;
            case NextArgument::Kind::Refused:
                seen.push_back("refused " + next.Text);
                break;
            case NextArgument::Kind::MissingValue:
                seen.push_back("missing " + next.Text);
                break;
            case NextArgument::Kind::Option:
                seen.push_back(next.Option == Key       ? "key=" + next.Text
                               : next.Option == Outline ? std::string("outline")
                               : next.Option == 'o'     ? "o=" + next.Text
                                                        : std::string(1, char(next.Option)));
                break;
            case NextArgument::Kind::End:
                break;
        }
    }
    return seen;
}

// The cases run one after another in one process, as a second reader would: each starts afresh.
TEST(ArgumentReaderTest, GivesOptionsAndOperandsInTheOrderTyped) {
    using Seen = std::vector<std::string>;
    const struct {
        std::vector<std::string> Args;
        Seen Expected;
    } cases[] = {
        {{}, {}},
        {{"A.DAT", "--key", "K", "B.DAT", "--outline"},
         {"operand A.DAT", "key=K", "operand B.DAT", "outline"}},
        {{"--key=K", "-oout.pdf", "-h", "-o", "x"}, {"key=K", "o=out.pdf", "h", "o=x"}},
        // A value is the next argument, whatever it looks like.
        {{"--key", "--outline", "-o", "-"}, {"key=--outline", "o=-"}},
        {{"--ke", "K", "--out"}, {"key=K", "outline"}},
        {{"-", "A.DAT"}, {"operand -", "operand A.DAT"}},
        {{"--outline", "--", "--key", "-h", "-"},
         {"outline", "operand --key", "operand -h", "operand -"}},
        {{"--", "--"}, {"operand --"}},
        // A refused option as typed: a long one whole, a short one by its letter.
        {{"--wide", "A.DAT"}, {"refused --wide", "operand A.DAT"}},
        {{"--outline=1"}, {"refused --outline=1"}},
        {{"-xh"}, {"refused -x", "h"}},
        {{"-q", "-o"}, {"refused -q", "missing -o"}},
        {{"A.DAT", "--key"}, {"operand A.DAT", "missing --key"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.Args), c.Expected) << ::testing::PrintToString(c.Args);
}

}  // namespace
}  // namespace labeldesk
