// The list and map editors' entries and selection, under the model tester.
#include "widgets/geometry/editor_model.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using widgets::geometry::EditorModel;

namespace {

// Exercises the editor model through its public calls and roles while a model tester watches its
// signals. Each test gets a fresh model, loads opening entries with setValues or setEntries, then
// edits, moves, selects or deletes and reads the result back. The opening entries are the baseline
// that isChanged compares with and reset restores. Selection belongs to rows, not to their text.
class EditorModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Attached before a test loads entries, so the first load is checked too. Fatal mode
        // aborts the run at the first breach of the item model contract.
        _tester =
            std::make_unique<QAbstractItemModelTester>(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    [[nodiscard]] bool selected(int row) const
    {
        return model.data(model.index(row), EditorModel::SelectedRole).toBool();
    }

    EditorModel model;

private:
    // Declared after the model so that it is destroyed first and does not outlive what it
    // observes.
    std::unique_ptr<QAbstractItemModelTester> _tester;
};

} // namespace

TEST_F(EditorModelTest, opensWithNothingSelectedAndUnchanged)
{
    model.setValues({u"8.8.8.8"_s, u"1.1.1.1"_s});
    EXPECT_EQ(model.count(), 2);
    EXPECT_FALSE(model.isSelecting());
    EXPECT_FALSE(model.isChanged());
    EXPECT_TRUE(model.data(model.index(0), EditorModel::FirstRole).toBool());
    EXPECT_TRUE(model.data(model.index(1), EditorModel::LastRole).toBool());
}

TEST_F(EditorModelTest, reorderMovesDownCountingTheRowItselfAndBackHidesReset)
{
    model.setValues({u"a"_s, u"b"_s, u"c"_s});
    // The target counts rows before the removal: 3 is the end of the list, so "a" lands at row 2.
    // Moving up, as in move(2, 0) below, the target is the final row.
    model.move(0, 3);
    EXPECT_EQ(model.values(), (QStringList{u"b"_s, u"c"_s, u"a"_s}));
    EXPECT_TRUE(model.isChanged());
    EXPECT_TRUE(model.data(model.index(2), EditorModel::LastRole).toBool());
    model.move(2, 0);
    EXPECT_EQ(model.values(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_FALSE(model.isChanged());
    model.move(1, 2); // dropped right below itself: no move
    EXPECT_EQ(model.values(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
}

TEST_F(EditorModelTest, selectAllTogglesBetweenAllAndNone)
{
    model.setValues({u"a"_s, u"b"_s, u"c"_s});
    model.toggleSelected(1);
    EXPECT_EQ(model.selectedCount(), 1);
    // With only some rows selected this completes the selection; it clears only when every row is
    // already selected.
    model.selectAll();
    EXPECT_EQ(model.selectedCount(), 3);
    model.selectAll();
    EXPECT_EQ(model.selectedCount(), 0);
    EXPECT_FALSE(model.isSelecting());
}

TEST_F(EditorModelTest, aDuplicateIsSelectedAndDeletedAsItsOwnRow)
{
    model.setValues({u"x"_s, u"y"_s, u"x"_s});
    model.toggleSelected(2);
    EXPECT_FALSE(selected(0));
    EXPECT_TRUE(selected(2));
    // The spy starts after the toggle, so the one signal it counts comes from the deletion alone.
    QSignalSpy selection(&model, &EditorModel::selectionChanged);
    model.deleteSelected();
    EXPECT_EQ(model.values(), (QStringList{u"x"_s, u"y"_s}));
    EXPECT_FALSE(model.isSelecting());
    EXPECT_EQ(selection.count(), 1);
}

TEST_F(EditorModelTest, resetReturnsToTheOpeningEntries)
{
    model.setValues({u"a"_s, u"b"_s});
    // A plain list has no keys, so the key argument stays empty.
    model.add(QString(), u"c"_s);
    model.edit(0, QString(), u"z"_s);
    EXPECT_TRUE(model.isChanged());
    model.reset();
    EXPECT_EQ(model.values(), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_FALSE(model.isChanged());
    // Editing an entry to its own text leaves nothing to reset.
    model.edit(1, QString(), u"b"_s);
    EXPECT_FALSE(model.isChanged());
}

TEST_F(EditorModelTest, uniquenessAcceptsTheEditedEntrysOwnValue)
{
    model.setValues({u"a"_s, u"b"_s});
    EXPECT_TRUE(model.isUnique(u"c"_s, -1));
    EXPECT_FALSE(model.isUnique(u"a"_s, -1));
    // The second argument is the row being edited, which is left out of the comparison; -1 means a
    // new entry, compared with every row.
    EXPECT_TRUE(model.isUnique(u"a"_s, 0));
    EXPECT_FALSE(model.isUnique(u"a"_s, 1));
}

TEST_F(EditorModelTest, aMapKeepsItsOrderAndIsUniqueByKey)
{
    model.setKeyed(true);
    // Each entry is a key and value pair. The keys are deliberately out of alphabetical order, so
    // a model that sorted them would fail below.
    model.setEntries({QVariantList{u"z.com"_s, u"1.1.1.1"_s}, QVariantList{u"a.com"_s, u"1.1.1.1"_s}});
    EXPECT_TRUE(model.isUnique(u"b.com"_s, -1));
    EXPECT_FALSE(model.isUnique(u"a.com"_s, -1));
    EXPECT_TRUE(model.isUnique(u"1.1.1.1"_s, -1)); // values may repeat
    model.add(u"m.com"_s, u"2.2.2.2"_s);
    const QVariantList entries = model.entries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].toList().value(0).toString(), u"z.com"_s);
    EXPECT_EQ(entries[2].toList().value(1).toString(), u"2.2.2.2"_s);
    model.toggleSelected(0);
    model.deleteSelected();
    EXPECT_EQ(model.entries().constFirst().toList().value(0).toString(), u"a.com"_s);
}

TEST_F(EditorModelTest, deletingEverythingLeavesAnEmptyList)
{
    model.setValues({u"a"_s, u"b"_s});
    model.selectAll();
    model.deleteSelected();
    EXPECT_EQ(model.count(), 0);
    EXPECT_TRUE(model.values().isEmpty());
    // An empty list still differs from the two opening entries, so the deletion can be reset.
    EXPECT_TRUE(model.isChanged());
}
