/*
 * Checks the event record's defaults and its ownership of the command name. Pointers are compared
 * to show that buffers are separate, and text to show that the contents survive copying,
 * assignment and aliasing.
 */
#include <gtest/gtest.h>
#include <utility>
#include "Runtime/Misc/InputEvent.h"

TEST(InputEventTest, ANewEventIsIgnoredAndEmpty)
{
    const InputEvent event;
    EXPECT_EQ(InputEvent::kIgnore, event.type);
    EXPECT_EQ(nullptr, event.commandName);
    EXPECT_STREQ("", event.GetCommandName());
    EXPECT_EQ(0, event.displayIndex);
    EXPECT_EQ(Vector2f(0.0f, 0.0f), event.mousePosition);
    EXPECT_EQ(0.0f, event.pressure);
    EXPECT_EQ(0, event.clickCount);
    EXPECT_EQ(0, event.typeHigh);
    EXPECT_FALSE(event.flag);

    const InputEvent onDisplay(3);
    EXPECT_EQ(3, onDisplay.displayIndex);
    EXPECT_EQ(InputEvent::kIgnore, onDisplay.type);
}

TEST(InputEventTest, CopiesOwnTheirCommandName)
{
    InputEvent* original = new InputEvent(1);
    // 13 lies beyond the named types, which end at 12, so this also shows that copying carries the
    // type unchecked.
    original->type = 13;
    original->mousePosition = Vector2f(10.0f, 20.0f);
    original->keyCode = 32;
    original->SetCommandName("Copy");

    InputEvent copy(*original);
    EXPECT_NE(original->commandName, copy.commandName);
    EXPECT_EQ(13, copy.type);
    EXPECT_EQ(1, copy.displayIndex);
    EXPECT_EQ(Vector2f(10.0f, 20.0f), copy.mousePosition);
    EXPECT_EQ(32, copy.keyCode);

    InputEvent assigned;
    // Gives the target a name of its own, so the assignment has an old buffer to replace.
    assigned.SetCommandName("Paste");
    assigned = *original;
    EXPECT_NE(original->commandName, assigned.commandName);
    // Deleted before the names are read: a copy that shared the buffer would now point to freed
    // memory.
    delete original;
    EXPECT_STREQ("Copy", copy.GetCommandName());
    EXPECT_STREQ("Copy", assigned.GetCommandName());

    // Assigning an event without a name clears the name.
    assigned = InputEvent();
    EXPECT_EQ(nullptr, assigned.commandName);
}

TEST(InputEventTest, AssigningAnEventToItselfKeepsItsName)
{
    InputEvent event;
    event.SetCommandName("SelectAll");
    InputEvent& same = event;
    // Takes the early return in operator=, so the name's buffer is not even reallocated.
    event = same;
    EXPECT_STREQ("SelectAll", event.GetCommandName());

    // A name taken from the event's own buffer.
    event.SetCommandName(event.commandName);
    EXPECT_STREQ("SelectAll", event.GetCommandName());
    event.SetCommandName(nullptr);
    EXPECT_EQ(nullptr, event.commandName);
}
