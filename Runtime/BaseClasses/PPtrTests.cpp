#include "Runtime/BaseClasses/PPtr.h"
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
template<typename T>
T* Make()
{
    return static_cast<T*>(Object::Produce(&T::GetClassTypeStatic(), &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
}

size_t Count(const std::string& text, const std::string& line)
{
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++count;
    return count;
}

std::string Report(const char* holder, const char* field, const char* found, const char* expected)
{
    return std::string("TestReferenceHolder '") + holder + "': reference " + field + " reads as null, its object is a " + found + ", not a " +
           expected;
}

// Holders, circles and a square, destroyed with the fixture.
class MisfitReferences : public testing::Test
{
protected:
    TestReferenceHolder* Holder(const char* name)
    {
        TestReferenceHolder* holder = Keep(Make<TestReferenceHolder>());
        holder->name = name;
        return holder;
    }
    template<typename T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
    }

    std::vector<Object*> m_Objects;
};
}

// A reference resolved on use that names an object of another class reads as null and is
// reported once, naming its holder, its field and both classes, however often it is resolved and
// wherever the holder keeps it; a second holder's reference to the same object is its own report.
TEST_F(MisfitReferences, AReferenceResolvedOnUseToAnotherClassIsReportedOncePerReference)
{
    const struct
    {
        const char* field;
        std::function<PPtr<TestCircle>&(TestReferenceHolder&)> reference;
    } cases[] = {
        {"m_Circle", [](TestReferenceHolder& h) -> PPtr<TestCircle>& { return h.circle; }},
        {"m_Part.circle", [](TestReferenceHolder& h) -> PPtr<TestCircle>& { return h.part.circle; }},
        {"m_Circles[1]", [](TestReferenceHolder& h) -> PPtr<TestCircle>& { return h.circles[1]; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.field);
        TestCircle* circle = Keep(Make<TestCircle>());
        TestSquare* square = Keep(Make<TestSquare>());
        TestReferenceHolder* first = Holder("First");
        TestReferenceHolder* second = Holder("Second");
        for (TestReferenceHolder* holder : {first, second})
        {
            holder->circle = circle;
            holder->part.circle = circle;
            holder->circles.push_back(PPtr<TestCircle>(circle));
            holder->circles.push_back(PPtr<TestCircle>(circle));
            c.reference(*holder) = PPtr<TestCircle>(square->GetInstanceID());
        }
        TestConsoleCapture console;
        for (int frame = 0; frame < 3; ++frame)
        {
            EXPECT_EQ(nullptr, c.reference(*first).Get());
            EXPECT_EQ(nullptr, c.reference(*second).Get());
            // The references of the right class resolve without a word.
            EXPECT_EQ(circle, first->circles[0].Get());
        }
        EXPECT_EQ(1u, Count(console.GetText(), Report("First", c.field, "TestSquare", "TestCircle"))) << console.GetText();
        EXPECT_EQ(1u, Count(console.GetText(), Report("Second", c.field, "TestSquare", "TestCircle"))) << console.GetText();
        EXPECT_EQ(2u, Count(console.GetText(), "reads as null")) << console.GetText();
    }
}

// A copy of a reference, held by no object, names the holders of the reference it was copied
// from; a reference no registered object holds is reported alone.
TEST_F(MisfitReferences, ACopiedOrUnheldReferenceIsReportedOnce)
{
    TestSquare* square = Keep(Make<TestSquare>());
    TestReferenceHolder* holder = Holder("Holder");
    holder->circle = PPtr<TestCircle>(square->GetInstanceID());
    TestConsoleCapture console;
    const PPtr<TestCircle> copy = holder->circle;
    EXPECT_EQ(nullptr, copy.Get());
    EXPECT_EQ(nullptr, holder->circle.Get());
    EXPECT_EQ(1u, Count(console.GetText(), Report("Holder", "m_Circle", "TestSquare", "TestCircle"))) << console.GetText();

    TestSquare* unheld = Keep(Make<TestSquare>());
    const PPtr<TestCircle> alone(unheld->GetInstanceID());
    EXPECT_EQ(nullptr, alone.Get());
    EXPECT_EQ(nullptr, alone.Get());
    EXPECT_EQ(1u, Count(console.GetText(), "A reference reads as null, its object is a TestSquare, not a TestCircle")) << console.GetText();
}

// A reference resolved while its holder is read (binary and tolerant) reads as null when its
// object is of another class, and is reported naming the holder being read and the field.
TEST_F(MisfitReferences, AReferenceResolvedWhileReadToAnotherClassIsReportedNamingTheReadObject)
{
    const struct
    {
        const char* kind;
        std::function<void(TestReferenceHolder& source, TestReferenceHolder& target, InstanceID from, InstanceID to)> read;
    } cases[] = {
        {"binary",
         [](TestReferenceHolder& source, TestReferenceHolder& target, InstanceID from, InstanceID to) {
             std::vector<uint8_t> bytes = serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { source.VirtualRedirectTransfer(t); });
             // The owner is the last reference written: its ID, then the 8 bytes of the path ID.
             ASSERT_GE(bytes.size(), 12u);
             int32_t stored = 0;
             std::memcpy(&stored, bytes.data() + bytes.size() - 12, 4);
             ASSERT_EQ(from, stored);
             std::memcpy(bytes.data() + bytes.size() - 12, &to, 4);
             serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { target.VirtualRedirectTransfer(t); });
         }},
        {"tolerant",
         [](TestReferenceHolder& source, TestReferenceHolder& target, InstanceID from, InstanceID to) {
             serialize_test::StoredForm form = serialize_test::StoreObject(source);
             ASSERT_GE(form.bytes.size(), 12u);
             int32_t stored = 0;
             std::memcpy(&stored, form.bytes.data() + form.bytes.size() - 12, 4);
             ASSERT_EQ(from, stored);
             std::memcpy(form.bytes.data() + form.bytes.size() - 12, &to, 4);
             serialize_test::ReadObjectTolerantly(form, target);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        TestCircle* circle = Keep(Make<TestCircle>());
        TestSquare* square = Keep(Make<TestSquare>());
        TestReferenceHolder* source = Holder("Source");
        source->owner = circle;
        TestReferenceHolder* target = Holder("Target");
        TestConsoleCapture console;
        c.read(*source, *target, circle->GetInstanceID(), square->GetInstanceID());
        EXPECT_EQ(nullptr, target->owner);
        EXPECT_EQ(1u, Count(console.GetText(), Report("Target", "m_Owner", "TestSquare", "TestCircle"))) << console.GetText();
        // The same holder read again with the same reference is not reported again.
        c.read(*source, *target, circle->GetInstanceID(), square->GetInstanceID());
        EXPECT_EQ(1u, Count(console.GetText(), "reads as null")) << console.GetText();
        // Of the right class, the reference is kept without a word.
        c.read(*source, *target, circle->GetInstanceID(), circle->GetInstanceID());
        EXPECT_EQ(circle, target->owner);
        EXPECT_EQ(1u, Count(console.GetText(), "reads as null")) << console.GetText();
    }
}
