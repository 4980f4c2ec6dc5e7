/*
 * Checks that a canvas group stores its alpha and flags, tells its subtree about changes and
 * combines with the groups above it. The fixture puts a message counter on a child of the group's
 * object, so what arrives there stands for what the subtree is told. Serialized values go in
 * through field transfers, which bypass the setters. The nesting test walks from a leaf up through
 * both groups and multiplies their alphas.
 */
#include <gtest/gtest.h>
#include "Modules/UI/UITestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"

using UI::CanvasGroup;

namespace
{
class CanvasGroupTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        m_GroupObject = &NewUIObject("Group");
        m_Group = &AddComponent<CanvasGroup>(*m_GroupObject);
        m_Child = &NewUIObject("Child", m_GroupObject);
        m_Counter = &AddComponent<TestUIMessageCounter>(*m_Child);
    }
    int Notifications() const { return m_Counter->Count("OnCanvasGroupChanged"); }

    GameObject* m_GroupObject = nullptr;
    CanvasGroup* m_Group = nullptr;
    GameObject* m_Child = nullptr;
    TestUIMessageCounter* m_Counter = nullptr;
};

TEST_F(CanvasGroupTest, AlphaIsClampedAndOnlyAChangeNotifiesTheSubtree)
{
    EXPECT_EQ(225, CanvasGroup::GetClassTypeStatic().classID);
    EXPECT_EQ(1.0f, m_Group->GetAlpha());
    EXPECT_TRUE(m_Group->GetInteractable());
    EXPECT_TRUE(m_Group->GetBlocksRaycasts());
    EXPECT_FALSE(m_Group->GetIgnoreParentGroups());

    // The notification counts are running totals on one group, so the rows depend on their order.
    // Setting 1.0 while 1.0 is stored keeps the total at 1; -0.2 is stored as 0.0 and raises it to
    // 2.
    const struct
    {
        float value;
        float stored;
        int notifications;
    } cases[] = {{1.7f, 1.0f, 1}, {1.0f, 1.0f, 1}, {-0.2f, 0.0f, 2}, {0.0f, 0.0f, 2}, {0.4f, 0.4f, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        m_Group->SetAlpha(c.value);
        EXPECT_EQ(c.stored, m_Group->GetAlpha());
        EXPECT_EQ(c.notifications, Notifications());
    }
}

TEST_F(CanvasGroupTest, ADisabledGroupStoresAlphaAndNotifiesWhenEnabled)
{
    m_Group->SetEnabled(false);
    // Taken after the switch-off, so that a message sent by disabling does not count against
    // SetAlpha.
    const int afterDisable = Notifications();
    m_Group->SetAlpha(0.3f);
    EXPECT_EQ(0.3f, m_Group->GetAlpha());
    EXPECT_EQ(afterDisable, Notifications());

    m_Group->SetEnabled(true);
    EXPECT_EQ(afterDisable + 1, Notifications());
}

TEST_F(CanvasGroupTest, AGroupOnAnInactiveGameObjectSendsNothing)
{
    m_GroupObject->SetActive(false);
    const int before = Notifications();
    m_Group->SetAlpha(0.5f);
    // Called directly as well, since SetAlpha alone would not show that the notification itself is
    // held back.
    m_Group->NotifyChanged();
    EXPECT_EQ(0.5f, m_Group->GetAlpha());
    EXPECT_EQ(before, Notifications());
}

TEST_F(CanvasGroupTest, AStoredAlphaOutOfRangeReadsBackAndIsClampedByTheConsistencyCheck)
{
    FieldTransfer fields(false);
    m_Group->Transfer(fields);
    EXPECT_EQ((std::vector<std::string>{
                  "m_GameObject", "m_Enabled", "<align>", "m_Alpha", "m_Interactable", "m_BlocksRaycasts", "m_IgnoreParentGroups", "<align>"}),
              fields.visited);
    // 3.0 could not get in through SetAlpha, which clamps to the range 0 to 1.
    fields.numbers["m_Alpha"] = 3.0;
    fields.numbers["m_IgnoreParentGroups"] = 1.0;
    FieldTransfer read(true);
    read.numbers = fields.numbers;
    CanvasGroup& target = AddComponent<CanvasGroup>(NewUIObject("Target"));
    target.Transfer(read);
    serialize_test::StoredForm form = serialize_test::StoreObject(target);

    CanvasGroup& loaded = AddComponent<CanvasGroup>(NewUIObject("Loaded"));
    serialize_test::ReadObjectTolerantly(form, loaded, kTransferNoHierarchyLinks);
    EXPECT_EQ(3.0f, loaded.GetAlpha());
    EXPECT_TRUE(loaded.GetIgnoreParentGroups());
    loaded.CheckConsistency();
    EXPECT_EQ(1.0f, loaded.GetAlpha());
}

TEST_F(CanvasGroupTest, NestedGroupsMultiplyUnlessTheInnerOneIgnoresItsParents)
{
    CanvasGroup& inner = AddComponent<CanvasGroup>(*m_Child);
    GameObject& leaf = NewUIObject("Leaf", m_Child);
    Transform& leafTransform = TransformOf(leaf);
    m_Group->SetAlpha(0.5f);
    inner.SetAlpha(0.5f);
    EXPECT_EQ(0.25f, UI::ComputeCanvasGroupAlpha(&leafTransform, nullptr, 1.0f));
    EXPECT_EQ(0.125f, UI::ComputeCanvasGroupAlpha(&leafTransform, nullptr, 0.5f));
    // The walk stops after the stop transform.
    EXPECT_EQ(0.5f, UI::ComputeCanvasGroupAlpha(&leafTransform, &TransformOf(*m_Child), 1.0f));
    EXPECT_EQ(0.7f, UI::ComputeCanvasGroupAlpha(nullptr, nullptr, 0.7f));

    inner.SetEnabled(false);
    EXPECT_EQ(0.5f, UI::ComputeCanvasGroupAlpha(&leafTransform, nullptr, 1.0f));
    inner.SetEnabled(true);

    // The fields are written out first, so reading them back changes the one flag and keeps the
    // inner alpha at 0.5. With the outer group still counted the result would be 0.25.
    FieldTransfer fields(false);
    inner.Transfer(fields);
    fields.numbers["m_IgnoreParentGroups"] = 1.0;
    fields.reading = true;
    inner.Transfer(fields);
    EXPECT_EQ(0.5f, UI::ComputeCanvasGroupAlpha(&leafTransform, nullptr, 1.0f));
}
}
