/*
 * Checks a list that drops its oldest items beyond a capacity and whose copies share one store of
 * items. Sharing and equality are separate: a plain copy equals its source, while copyWith() gives
 * a value that compares unequal yet sees every later change. The tests add through one object and
 * read through another to show both.
 */
#include "common/fixed_list.h"

#include <QtCore/QString>

#include <gtest/gtest.h>

using common::FixedList;

TEST(FixedList, keepsOnlyTheNewestItemsUpToItsCapacity)
{
    // The same expected list serves for the content, the size and each index, with index 0 as the
    // oldest item.
    struct Case
    {
        const char *name;
        qsizetype capacity;
        QList<int> initial;
        QList<int> added;
        QList<int> expected;
    };
    const Case cases[] = {
        {"appendsBeyondCapacityDropTheOldest", 3, {}, {1, 2, 3, 4}, {2, 3, 4}},
        {"capacityZeroKeepsEverything", 0, {}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
        {"initialItemsAreTruncatedToTheNewest", 2, {1, 2, 3}, {}, {2, 3}},
        {"initialItemsThenAppends", 3, {1, 2}, {3, 4}, {2, 3, 4}},
        {"negativeCapacityCountsAsUnbounded", -1, {1, 2}, {3}, {1, 2, 3}},
    };
    for (const Case &c : cases) {
        FixedList<int> list(c.capacity, c.initial);
        for (const int item : c.added) {
            list.add(item);
        }
        EXPECT_EQ(list.list(), c.expected) << c.name;
        EXPECT_EQ(list.size(), c.expected.size()) << c.name;
        for (qsizetype i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(list[i], c.expected[i]) << c.name << " at " << i;
        }
    }
}

TEST(FixedList, copyWithSharesTheItemsButIsANewValue)
{
    FixedList<QString> a(3, {QStringLiteral("one"), QStringLiteral("two")});
    FixedList<QString> b = a.copyWith();

    // They differ although no item has changed yet, so a new value can be told from the old one by
    // comparison alone.
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.sharesItemsWith(b));
    EXPECT_EQ(b.maxLength(), 3);

    b.add(QStringLiteral("three"));
    b.add(QStringLiteral("four"));
    // With room for three, adding "four" pushes out "one", and this is seen through the object
    // that added nothing.
    EXPECT_EQ(a.list(), (QList<QString>{QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("four")}));
    EXPECT_EQ(a.list(), b.list());

    a.clear();
    EXPECT_TRUE(b.isEmpty());
}

TEST(FixedList, equalityIsIdentityNotContent)
{
    FixedList<int> a(5, {1, 2});
    FixedList<int> sameContent(5, {1, 2});
    const FixedList<int> plainCopy = a; // the same value, handed around
    EXPECT_EQ(a, plainCopy);
    EXPECT_NE(a, sameContent);
    a.add(3);
    EXPECT_EQ(a, plainCopy); // in-place appends do not make a new value
    EXPECT_EQ(plainCopy.list(), (QList<int>{1, 2, 3}));
}

TEST(FixedList, listIsADetachedCopy)
{
    FixedList<int> fixed(4, {1, 2});
    QList<int> copy = fixed.list();
    copy.append(99);
    copy[0] = 42;
    fixed.add(3);
    EXPECT_EQ(fixed.list(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(copy, (QList<int>{42, 2, 99}));
}

TEST(FixedList, longStreamAtCapacityKeepsTheNewestWindow)
{
    FixedList<int> fixed(1000);
    FixedList<int> published = fixed;
    for (int i = 0; i < 100'000; ++i) {
        // Every step makes a new value over the same items, so the window has to survive 100,000
        // such handovers.
        published = published.copyWith();
        published.add(i);
    }
    ASSERT_EQ(published.size(), 1000);
    // Of the items 0 to 99,999 the last 1000 stay, so the first is 100,000 - 1000 = 99,000.
    EXPECT_EQ(published[0], 99'000);
    EXPECT_EQ(published[999], 99'999);
    EXPECT_EQ(fixed.size(), 1000); // the first object sees the same items
    int expected = 99'000;
    for (const int item : published) {
        EXPECT_EQ(item, expected++);
    }

    published.clear();
    published.add(1);
    published.add(2);
    EXPECT_EQ(fixed.list(), (QList<int>{1, 2}));
}
