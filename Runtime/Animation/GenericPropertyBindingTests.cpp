// The generic float-property binding: registration, lookup by attribute name, binding and access.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
float s_Values[GenericPropertyBindingT::kMaxProperties + 1];

template<int Index>
float GetValue(Object&)
{
    return s_Values[Index];
}

template<int Index>
void SetValue(Object&, float value)
{
    s_Values[Index] = value;
}

TEST(GenericPropertyBinding, HoldsSixteenPropertiesFoundByName)
{
    static const char* const kNames[] = {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "p10", "p11", "p12", "p13", "p14", "p15", "p16"};
    GenericPropertyBindingT binding;
    const ClassType* floatType = GetTypeManager().FindByName("float");
    [&]<int... I>(std::integer_sequence<int, I...>)
    {
        (binding.Register(kNames[I], floatType, &GetValue<I>, &SetValue<I>, 0), ...);
    }
    (std::make_integer_sequence<int, 16>());
    EXPECT_EQ(16, binding.GetPropertyCount());
    {
        TestConsoleCapture console;
        binding.Register(kNames[16], floatType, &GetValue<16>, &SetValue<16>, 0);
        EXPECT_NE(std::string::npos, console.GetText().find("A generic property binding holds at most 16 properties"));
    }
    EXPECT_EQ(16, binding.GetPropertyCount());
    EXPECT_EQ(-1, binding.FindAttribute("p16"));
    EXPECT_EQ(15, binding.FindAttribute("p15"));

    TestLoner target(kMemBaseObject);
    GenericBinding generic;
    ASSERT_TRUE(binding.GenerateBinding("p7", false, generic));
    BoundCurve bound;
    EXPECT_EQ(floatType, binding.BindValue(target, generic, bound));
    EXPECT_EQ(7, bound.bindIndex);
    binding.SetFloatValue(bound, 2.5f);
    EXPECT_EQ(2.5f, s_Values[7]);
    s_Values[7] = -1;
    EXPECT_EQ(-1.0f, binding.GetFloatValue(bound));
    EXPECT_FALSE(binding.GenerateBinding("p7", true, generic));
    EXPECT_FALSE(binding.GenerateBinding("p16", false, generic));
}
}
