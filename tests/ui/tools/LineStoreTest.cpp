/*
 * Tests that LineStore's line index, kept up to date edit by edit through SetText and Replace,
 * always matches the index a fresh store builds from the same text, and that LongestLineBytes and
 * TakeText follow the edits. It also tests EditHistory over a store: joined typing steps, undo and
 * redo with the caret they give back, the saved point behind IsModified, whole-text steps and the
 * byte budget. Lines reads a store line by line, and Fresh feeds a text to a new store so its
 * lines can serve as the expected index.
 */
#include "ui/tools/LineStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/tools/EditHistory.h"

using tavlesrv::EditHistory;
using tavlesrv::LineStore;

namespace {

// The lines as a fresh index of the whole text sees them.
std::vector<std::string> Lines(const LineStore& store) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < store.LineCount(); ++i)
        lines.emplace_back(store.Line(i));
    return lines;
}

// The reference index: a store that never saw an edit, so any drift in Replace's incremental
// bookkeeping shows up as a difference from it.
std::vector<std::string> Fresh(const std::string& text) {
    LineStore store;
    store.SetText(std::string(text));
    return Lines(store);
}

// from and to are byte offsets of a half-open range; text replaces bytes [from, to). Offsets count
// UTF-8 bytes, so in "blå\nbær" the range 2..4 covers the two bytes of å.
struct Edit {
    const char* name;
    const char* before;
    std::size_t from;
    std::size_t to;
    const char* text;
};

// Edits within a line, across lines, at both ends and of whole lines.
const Edit kEdits[] = {
    {"a letter in a line", "ab\ncd\nef", 4, 4, "X"},
    {"a line break in the middle", "ab\ncd\nef", 4, 4, "\n"},
    {"across two breaks", "ab\ncd\nef", 1, 7, "Z"},
    {"breaks into a line", "ab\ncd", 1, 1, "1\n2\n3"},
    {"the last break", "ab\ncd\n", 5, 6, ""},
    {"at the start", "ab\ncd", 0, 0, "\n"},
    {"everything", "ab\ncd", 0, 5, ""},
    {"into an empty text", "", 0, 0, "x\n\ny"},
    {"a two-byte letter", "blå\nbær", 2, 4, "Å\n"},
};

TEST(LineStoreTest, AnEditKeepsTheIndexAFreshOneWouldMake) {
    for (const Edit& edit : kEdits) {
        LineStore store;
        store.SetText(edit.before);
        store.Replace(edit.from, edit.to, edit.text);
        std::string expected = edit.before;
        // The expected text comes from std::string::replace on the same range, e.g. "ab\ncd\nef"
        // with 1..7 and "Z" drops "b\ncd\ne" and gives "aZf".
        expected.replace(edit.from, edit.to - edit.from, edit.text);
        EXPECT_EQ(store.Text(), expected) << edit.name;
        EXPECT_EQ(Lines(store), Fresh(expected)) << edit.name;
        // Both ends of each line must map back to that line, so the offset LineEnd gives still
        // counts as part of its own line and not the next.
        for (std::size_t line = 0; line < store.LineCount(); ++line) {
            EXPECT_EQ(store.LineOf(store.LineStart(line)), line) << edit.name;
            EXPECT_EQ(store.LineOf(store.LineEnd(line)), line) << edit.name;
        }
    }
}

// "bbbb" is the longest line at 4 bytes; replacing bytes 2..6 with "b" leaves "a\nb\ncc", whose
// longest line is "cc" at 2. After TakeText the store is empty yet still reports one line.
TEST(LineStoreTest, LongestLineFollowsEdits) {
    LineStore store;
    store.SetText("a\nbbbb\ncc");
    EXPECT_EQ(store.LongestLineBytes(), 4u);
    store.Replace(2, 6, "b");
    EXPECT_EQ(store.LongestLineBytes(), 2u);
    EXPECT_EQ(store.TakeText(), "a\nb\ncc");
    EXPECT_EQ(store.LineCount(), 1u);
    EXPECT_EQ(store.Size(), 0u);
}

TEST(EditHistoryTest, UndoAndRedoWalkTheStepsAndTheModifiedState) {
    LineStore store;
    store.SetText("one\ntwo");
    EditHistory history;
    // With join set, the second "!" lands in the same step as the first, so the three edits make
    // two undo steps; StopJoining keeps the "ONE" edit from joining them.
    history.Edit(store, 3, 3, "!", true);
    history.Edit(store, 4, 4, "!", true);  // typing joins the step before
    history.StopJoining();
    history.Edit(store, 0, 3, "ONE", false);
    EXPECT_EQ(store.Text(), "ONE!!\ntwo");
    EXPECT_TRUE(history.IsModified());
    std::size_t caret = 0;
    ASSERT_TRUE(history.Undo(store, caret));
    EXPECT_EQ(store.Text(), "one!!\ntwo");
    // The caret ends after the text a step puts back: 3 after restoring "one" at 0..3, and 5 after
    // redoing "!!" at 3..5.
    EXPECT_EQ(caret, 3u);
    ASSERT_TRUE(history.Undo(store, caret));
    EXPECT_EQ(store.Text(), "one\ntwo");
    EXPECT_FALSE(history.IsModified());
    EXPECT_FALSE(history.Undo(store, caret));
    ASSERT_TRUE(history.Redo(store, caret));
    EXPECT_EQ(store.Text(), "one!!\ntwo");
    EXPECT_EQ(caret, 5u);
    // Marks the current step as saved, so modified means being away from this point: redoing past
    // it sets the flag and undoing back clears it.
    history.SetModified(false);  // saved here
    ASSERT_TRUE(history.Redo(store, caret));
    EXPECT_TRUE(history.IsModified());
    ASSERT_TRUE(history.Undo(store, caret));
    EXPECT_FALSE(history.IsModified());
    // A new edit drops what could be redone.
    history.Edit(store, 0, 0, ">", false);
    EXPECT_FALSE(history.CanRedo());
    // After the undos, redos and a new edit the index must still equal a freshly built one.
    EXPECT_EQ(Lines(store), Fresh(store.Text()));
}

TEST(EditHistoryTest, AWholeTextStepSwapsTheTextsAndTheBudgetKeepsTheNewest) {
    // Just over half the budget, so two such stored texts cannot both fit and the older must go.
    const std::size_t big = EditHistory::kBudgetBytes / 2 + 1;
    LineStore store;
    store.SetText(std::string(big, 'a'));
    EditHistory history;
    LineStore next;
    next.SetText(std::string(big, 'b') + "\nb");
    history.ReplaceAll(store, std::move(next));
    EXPECT_EQ(store.LineCount(), 2u);
    // The step keeps the text it replaced, the big run of 'a', so the history holds exactly big
    // bytes.
    EXPECT_EQ(history.Bytes(), big);
    // A second whole-text step over the budget: the older one goes, the newest stays.
    LineStore third;
    third.SetText("c");
    history.ReplaceAll(store, std::move(third));
    // The kept text is the big run of 'b' plus "\nb", big + 2 bytes; with the first step still
    // there the total would pass the budget, so only this one stays.
    EXPECT_EQ(history.Bytes(), big + 2);
    std::size_t caret = 0;
    ASSERT_TRUE(history.Undo(store, caret));
    // kWhole marks a whole-text step, which gives no caret offset.
    EXPECT_EQ(caret, EditHistory::kWhole);
    EXPECT_EQ(store.Text(), std::string(big, 'b') + "\nb");
    EXPECT_EQ(store.LineCount(), 2u);
    EXPECT_FALSE(history.Undo(store, caret));
    ASSERT_TRUE(history.Redo(store, caret));
    EXPECT_EQ(store.Text(), "c");
    // Room made for a coming step of the budget's size empties the history.
    history.MakeRoom(EditHistory::kBudgetBytes);
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(history.Bytes(), 0u);
}

}  // namespace
