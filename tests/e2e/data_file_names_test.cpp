// A data file is used by its whole name, however long: loaded, saved and shown by it.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/program_fixture.h"

namespace labeldesk::e2e {
namespace {

namespace fs = std::filesystem;

class DataFileNameTest : public ProgramTest {
  protected:
    const std::string Kept = LabelLines({"K1", "KK", "kept label", "", "", "", ""});
    const std::string Old = LabelLines({"OLD", "KO", "old label", "", "", "", ""});
    const std::string Edited = LabelLines({"NEW", "KN", "edited label", "", "", "", "n5"});

    ::testing::AssertionResult EditLastLabel() {
        if (auto shown = WaitForLabel("OLD", "old label"); !shown) return shown;
        return EditLabel({"NEW", "KN", "edited label", "", "", "", "n5"});
    }
};

TEST_F(DataFileNameTest, LongRelativeNameIsUsedWhole) {
    const std::string folder = "labels-kept-in-a-subdirectory";
    const std::string file = "shop-labels-of-this-year-1.DAT";
    const std::string name = folder + "/" + file;
    ASSERT_EQ(name.size(), 60u);
    fs::create_directory(Dir / folder);
    WriteFileBytes(Dir / name, Kept + Old);

    ASSERT_TRUE(Start({name}));
    // 22 columns of "Opening DataFile ---> " leave 58 for the name on the first row.
    const std::string firstRow = "Opening DataFile ---> " + name.substr(0, 58);
    const std::string secondRow = name.substr(58) + std::string(80 - (name.size() - 58), ' ');
    ASSERT_TRUE(Session.WaitFor(
        [&] { return Session.RowText(1) == firstRow && Session.RowText(2) == secondRow; },
        "the whole name in the notice, over two rows"));

    ASSERT_TRUE(EditLastLabel());
    ASSERT_TRUE(Quit());
    EXPECT_EQ(ReadFileBytes(Dir / name), Kept + Edited);
    // Nothing under a shortened name, nor anything else, beside it.
    EXPECT_EQ(FileNames(Dir / folder), std::set<std::string>{file});
    EXPECT_EQ(FileNames(Dir.Path()), std::set<std::string>{folder});
}

class LongTargetTest : public DataFileNameTest, public ::testing::WithParamInterface<int> {};

TEST_P(LongTargetTest, SaveThroughLinkWorks) {
    // A name so long that nothing much longer fits beside it in its directory.
    const std::string target = std::string(static_cast<std::size_t>(GetParam()) - 4, 'T') + ".DAT";
    WriteFileBytes(Dir / target, Kept + Old);
    fs::create_symlink(target, Dir / "LINK.DAT");

    ASSERT_TRUE(Start({"LINK.DAT"}));
    ASSERT_TRUE(EditLastLabel());
    ASSERT_TRUE(Quit());
    EXPECT_EQ(ReadFileBytes(Dir / target), Kept + Edited);
    EXPECT_TRUE(fs::is_symlink(Dir / "LINK.DAT"));
    EXPECT_EQ(fs::read_symlink(Dir / "LINK.DAT"), target);
    EXPECT_EQ(FileNames(Dir.Path()), (std::set<std::string>{"LINK.DAT", target}));
}

// 255 bytes is the longest name a directory takes.
INSTANTIATE_TEST_SUITE_P(NameLengths, LongTargetTest, ::testing::Values(245, 255),
                         [](const ::testing::TestParamInfo<int>& test) {
                             return "Bytes" + std::to_string(test.param);
                         });

}  // namespace
}  // namespace labeldesk::e2e
