/*
 * Pins down how the label store's slots, record count and current index move together when labels
 * are removed, added, stepped through, searched and visited by key. Slots are numbered from 1,
 * labels fill slots 1 to RecordCount, and CurrentIndex may also be 0 or stand one past the last
 * label, where no label is current. Most tests build a store with StoreWith, make one call and
 * then check the count and the index as well as the slots.
 */
#include "store/label_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "record_printer.h"

namespace labeldesk {
namespace {

// Every line gets real text, so a filled slot differs from both a blanked slot and a never-used
// one when whole slots are compared.
LabelRecord Label(std::string code, std::string key = "K") {
    LabelRecord record;
    record.LabelCode = std::move(code);
    record.SortKey = std::move(key);
    for (auto& line : record.Lines) line = "line";
    return record;
}

// The current index is taken unchecked, so tests can start from 0 or from one past the last label.
LabelStore StoreWith(const std::vector<LabelRecord>& labels, int current) {
    LabelStore store;
    ClearAllSlots(store);
    // The count is raised before it is used as the index, so the first label lands in slot 1 and
    // the count is right after each one.
    for (const auto& label : labels) store.Slot(++store.RecordCount) = label;
    store.CurrentIndex = static_cast<std::int16_t>(current);
    return store;
}

// The dots fill each field to its full width: 15 for the code, 10 for the sort key and 30 for a
// line.
TEST(LabelTable, EmptySlotsHoldPlaceholderDots) {
    LabelStore store;
    ClearAllSlots(store);
    EXPECT_EQ(store.Slot(1).LabelCode, std::string(15, '.'));
    EXPECT_EQ(store.Slot(300).SortKey, std::string(10, '.'));
    EXPECT_EQ(store.Slot(300).Lines[4], std::string(30, '.'));
}

TEST(LabelTable, PutTextKeepsTheFirstCharacters) {
    std::string field;
    // CodeWidth is 15, so of the 26 letters A to O are kept and the rest dropped.
    PutText(field, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", CodeWidth);
    EXPECT_EQ(field, "ABCDEFGHIJKLMNO");
    PutText(field, "", CodeWidth);
    EXPECT_EQ(field, "");
}

// With 2 of 3 removed, label "3" moves into slot 2 and slot 3 is blanked. The index stays at 2 and
// so now names the label that followed the removed one.
TEST(RemoveCurrent, LabelsBehindMoveUpAndTheFreedSlotIsBlanked) {
    LabelStore store = StoreWith({Label("1"), Label("2"), Label("3")}, 2);
    RemoveCurrent(store);
    EXPECT_EQ(store.Slot(1).LabelCode, "1");
    EXPECT_EQ(store.Slot(2).LabelCode, "3");
    EXPECT_EQ(store.Slot(3), BlankedSlot());
    EXPECT_EQ(store.RecordCount, 2);
    EXPECT_EQ(store.CurrentIndex, 2);
}

// The index is not pulled back: it stays at 3 while the count falls to 2, which is the state with
// no current label that removing and stepping must cope with.
TEST(RemoveCurrent, RemovingTheLastLeavesCurrentOnTheBlankedSlot) {
    LabelStore store = StoreWith({Label("1"), Label("2"), Label("3")}, 3);
    RemoveCurrent(store);
    EXPECT_EQ(store.RecordCount, 2);
    EXPECT_EQ(store.CurrentIndex, 3);
    EXPECT_EQ(store.Slot(3).LabelCode, " ");
}

TEST(RemoveCurrent, DoesNothingWhenNoLabelIsCurrent) {
    // Before any label was current, and on the blanked slot after the last label was removed.
    for (int current : {0, 3}) {
        LabelStore store = StoreWith({Label("1"), Label("2")}, current);
        // The copy lets the whole table be compared, so a shift or a blanked slot anywhere would
        // show, not just a changed count.
        LabelStore before = store;
        RemoveCurrent(store);
        EXPECT_EQ(store.RecordCount, before.RecordCount) << "current " << current;
        EXPECT_EQ(store.LabelTable, before.LabelTable) << "current " << current;
    }
    // Index 1 with no labels is already past the end; a removal here would take the count below
    // zero.
    LabelStore empty = StoreWith({}, 1);
    RemoveCurrent(empty);
    EXPECT_EQ(empty.RecordCount, 0);
}

// The count alone decides whether there is room, so no slots need filling. A refused call leaves
// the current index at 7; a granted one raises the count and makes the new slot current.
TEST(AddSlot, FullTableChangesNothing) {
    LabelStore store;
    store.RecordCount = MaxLabels;
    store.CurrentIndex = 7;
    EXPECT_FALSE(AddSlot(store));
    EXPECT_EQ(store.RecordCount, MaxLabels);
    EXPECT_EQ(store.CurrentIndex, 7);

    store.RecordCount = MaxLabels - 1;
    EXPECT_TRUE(AddSlot(store));
    EXPECT_EQ(store.RecordCount, MaxLabels);
    EXPECT_EQ(store.CurrentIndex, MaxLabels);
}

TEST(Stepping, StopsAtBothEnds) {
    // The result says whether the index moved: from slot 1 of 2, Previous is false and Next is
    // true.
    LabelStore store = StoreWith({Label("1"), Label("2")}, 1);
    EXPECT_FALSE(StepPrevious(store));
    EXPECT_EQ(store.CurrentIndex, 1);
    EXPECT_TRUE(StepNext(store));
    EXPECT_EQ(store.CurrentIndex, 2);
    EXPECT_FALSE(StepNext(store));
    EXPECT_EQ(store.CurrentIndex, 2);
    // From the blanked slot behind the last label, Previous comes back to the last label.
    store.CurrentIndex = 3;
    EXPECT_FALSE(StepNext(store));
    EXPECT_TRUE(StepPrevious(store));
    EXPECT_EQ(store.CurrentIndex, 2);
}

TEST(FindFirstByCode, ExactComparisonFirstMatchOnlyWithinTheLabels) {
    // Vector positions count from 0 and slots from 1, so positions 3, 5 and 8 become slots 4, 6
    // and 9. "A1" stands in slots 4 and 9, and 4 is the answer.
    std::vector<LabelRecord> labels(10, Label("X"));
    labels[3] = Label("A1");
    labels[8] = Label("A1");
    labels[5] = Label("ABC");
    LabelStore store = StoreWith(labels, 1);
    EXPECT_EQ(FindFirstByCode(store, "A1"), 4);
    EXPECT_EQ(FindFirstByCode(store, "a1"), std::nullopt);
    EXPECT_EQ(FindFirstByCode(store, "ABC "), std::nullopt);
    EXPECT_EQ(FindFirstByCode(store, "ABC"), 6);
    // A never-used slot holds 15 dots, but the search never looks past the labels.
    EXPECT_EQ(FindFirstByCode(store, std::string(15, '.')), std::nullopt);
}

TEST(ForEachWithKey, VisitsMatchingLabelsInOrderAndLeavesTheLastCurrent) {
    LabelStore store = StoreWith(
        {Label("1", "X"), Label("2", "Y"), Label("3", "X"), Label("4", "x"), Label("5", "Y")}, 1);
    // Of the keys X, Y, X, x, Y only slots 1 and 3 match, as case counts. The index still ends on
    // slot 5, the last label, not on the last match.
    std::vector<std::string> visited;
    ForEachWithKey(store, "X", [&](const LabelRecord& record) {
        visited.push_back(record.LabelCode);
        return true;
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(store.CurrentIndex, 5);

    LabelStore empty = StoreWith({}, 0);
    ForEachWithKey(empty, "X", [](const LabelRecord&) { return true; });
    EXPECT_EQ(empty.CurrentIndex, 0);
}

TEST(ForEachWithKey, AStoppedVisitStillEndsOnTheLastLabel) {
    LabelStore store = StoreWith({Label("1", "X"), Label("2", "X"), Label("3", "Y")}, 1);
    int visits = 0;
    // The visitor's result says whether to go on: the first visit gives 1 < 1, which is false, so
    // the matching label "2" is not visited.
    ForEachWithKey(store, "X", [&](const LabelRecord&) { return ++visits < 1; });
    EXPECT_EQ(visits, 1);
    EXPECT_EQ(store.CurrentIndex, 3);
}

}  // namespace
}  // namespace labeldesk
