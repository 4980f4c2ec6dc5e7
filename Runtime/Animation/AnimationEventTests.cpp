/*
 * Checks the values an event holds when an array creates it, and the field list that
 * AnimationEvent::Transfer hands to a type tree generator.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTree.h"

TEST(AnimationEvent, GrownEventArrayHoldsEmptyEvents)
{
    dynamic_array<AnimationEvent> events(kMemAnimation);
    events.resize_initialized(3);
    ASSERT_EQ(3u, events.size());
    for (const AnimationEvent& event : events)
    {
        EXPECT_EQ(0.0f, event.m_Time);
        EXPECT_TRUE(event.m_FunctionName.empty());
        // The array itself uses kMemAnimation, so a string that took over its container's label
        // would be empty yet fail here.
        EXPECT_EQ(kMemString, event.m_FunctionName.get_memory_label());
        EXPECT_TRUE(event.m_StringParameter.empty());
        EXPECT_EQ(kMemString, event.m_StringParameter.get_memory_label());
        EXPECT_TRUE(event.m_ObjectReferenceParameter.IsNull());
        EXPECT_EQ(0.0f, event.m_FloatParameter);
        EXPECT_EQ(0, event.m_IntParameter);
        EXPECT_EQ(0, event.m_MessageOptions);
        EXPECT_EQ(nullptr, event.m_StateSender);
        EXPECT_EQ(nullptr, event.m_AnimatorStateInfo);
        EXPECT_EQ(nullptr, event.m_AnimatorClipInfo);
    }
}

TEST(AnimationEvent, ArrayTypeTreeNamesTheSerializedFields)
{
    // Left empty on purpose: the element's fields must appear in the tree even without an element
    // to visit.
    dynamic_array<AnimationEvent> events(kMemAnimation);
    TypeTree tree;
    TypeTreeGenerator generator(tree, 0);
    generator.Transfer(events, "m_Events");

    TypeTreeIterator array = tree.Root().Children();
    ASSERT_FALSE(array.IsNull());
    EXPECT_STREQ("Array", array.Name());
    // Next() steps over the Array node's first child; the second describes the element.
    TypeTreeIterator element = array.Children().Next();
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ("data", element.Name());
    EXPECT_STREQ("AnimationEvent", element.Type());
    std::vector<std::string> fields;
    for (TypeTreeIterator field = element.Children(); !field.IsNull(); field = field.Next())
        fields.push_back(field.Name());
    // Vector equality also fixes the order. "data" here is m_StringParameter, not the element node
    // above, and the three sender pointers must stay absent.
    EXPECT_EQ(
        (std::vector<std::string>{"time", "functionName", "data", "objectReferenceParameter", "floatParameter", "intParameter", "messageOptions"}),
        fields);
}
