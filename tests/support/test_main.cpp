// The main of the unit and end-to-end test programs: the tests run in a world of their own, in
// which no setting of the shell that started them is seen (support/environment.h).
#include <gtest/gtest.h>

#include "support/environment.h"
#include "support/test_folder.h"

int main(int argc, char** argv) {
    // GoogleTest reads its own variables first; those it reads while the tests run are kept.
    ::testing::InitGoogleTest(&argc, argv);
    const labeldesk::TempDir home;
    labeldesk::KeepOnlyTheTestsEnvironment(home.Path());
    return RUN_ALL_TESTS();
}
