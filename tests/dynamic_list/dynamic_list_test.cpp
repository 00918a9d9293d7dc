/*
 * Tests CDynamicList, a list of item pointers with a count, indexed access and a cursor kept
 * inside the list. Add appends at the tail and returns the new count, GetAt and Current throw a C
 * string when out of range, and Clear or the destructor deletes only the items added as owned.
 * Tracked counts destructions through a shared int, so a test can see which items the list
 * deleted. ThrownText turns a thrown const char* into a string to compare, and WalkWithCursor
 * reads the list through MoveFirst, IsValid, MoveNext and Current.
 */
#include "engine/dynamic_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Counts its own destructions so the tests can see which nodes deleted their item.
struct Tracked {
    explicit Tracked(int value, int* destroyed) : value(value), destroyed(destroyed) {}
    ~Tracked() { ++*destroyed; }
    int value;
    int* destroyed;
};

// Only a const char* is caught; any other exception leaves the helper and fails the test. A normal
// return gives the "(nothing thrown)" text.
std::string ThrownText(const std::function<void()>& action) {
    try {
        action();
    } catch (const char* text) {
        return text;
    }
    return "(nothing thrown)";
}

// The cursor belongs to the list, so each walk restarts it with MoveFirst and stops once IsValid
// is false.
std::vector<int> WalkWithCursor(CDynamicList<int>& list) {
    std::vector<int> seen;
    for (list.MoveFirst(); list.IsValid(); list.MoveNext()) {
        seen.push_back(*list.Current());
    }
    return seen;
}

TEST(DynamicList, AddAppendsAtTheTailAndReturnsTheNewCount) {
    int a = 1, b = 2, c = 3;
    CDynamicList<int> list;
    EXPECT_EQ(list.Add(&a, false), 1);
    EXPECT_EQ(list.Add(&b, false), 2);
    EXPECT_EQ(list.Add(&c, false), 3);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(WalkWithCursor(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.GetAt(0), &a);
    EXPECT_EQ(list.GetAt(2), &c);
}

TEST(DynamicList, AddOfANullItemReturnsZeroAndAddsNothing) {
    int a = 1;
    CDynamicList<int> list;
    list.Add(&a, false);
    // A null item is refused even when it is offered as owned.
    EXPECT_EQ(list.Add(nullptr, true), 0);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(WalkWithCursor(list), (std::vector<int>{1}));
}

TEST(DynamicList, AccessPastTheEndThrowsTheOutOfBoundsText) {
    int a = 1;
    CDynamicList<int> list;
    EXPECT_EQ(ThrownText([&] { list.GetAt(0); }), "DynamicList is out of bounds");
    list.Add(&a, false);
    EXPECT_EQ(ThrownText([&] { list.GetAt(1); }), "DynamicList is out of bounds");
    // A negative index is out of bounds as well.
    EXPECT_EQ(ThrownText([&] { list.GetAt(-1); }), "DynamicList is out of bounds");

    list.MoveFirst();
    list.MoveNext();
    EXPECT_FALSE(list.IsValid());
    list.MoveNext();  // stays at the end
    EXPECT_FALSE(list.IsValid());
    EXPECT_EQ(ThrownText([&] { list.Current(); }), "DynamicList is out of bounds");
}

TEST(DynamicList, ClearDeletesOwnedItemsOnlyAndEmptiesTheList) {
    int destroyed = 0;
    // borrowed lives on the stack and is added unowned, so Clear must leave it; only the two heap
    // items bring destroyed to 2. borrowed's own destructor runs after the checks, at the end of
    // the test.
    Tracked borrowed(7, &destroyed);
    CDynamicList<Tracked> list;
    list.Add(new Tracked(1, &destroyed), true);
    list.Add(&borrowed, false);
    list.Add(new Tracked(2, &destroyed), true);

    list.Clear();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(list.GetCount(), 0);
    list.MoveFirst();
    EXPECT_FALSE(list.IsValid());

    // The emptied list starts over at index 0.
    EXPECT_EQ(list.Add(&borrowed, false), 1);
    EXPECT_EQ(list.GetAt(0)->value, 7);
}

TEST(DynamicList, DestructionDeletesOwnedItems) {
    int destroyed = 0;
    {
        CDynamicList<Tracked> list;
        for (int i = 0; i < 5; ++i) {
            list.Add(new Tracked(i, &destroyed), true);
        }
    }
    // All five owned items are deleted when the list leaves scope.
    EXPECT_EQ(destroyed, 5);
}

}  // namespace
