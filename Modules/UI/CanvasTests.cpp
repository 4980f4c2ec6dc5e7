/*
 * Exercises canvases against a live canvas manager: stored data, scaling, nesting, sorting,
 * bounds, the consistency check, module registration and the default materials. A canvas belongs
 * either to the manager's list, as a root or because it overrides sorting, or to its parent
 * canvas's nested list, and many tests check both places after one change. Objects come from the
 * fixture's helpers, and fields are often written straight into the canvas so that a test does not
 * depend on the setters. The manager's list, the module registry and the manager table outlive a
 * single step, so tests that loop or swap an entry put the state back before going on.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include "Modules/UI/UIModule.h"
#include "Modules/UI/UITestSupport.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Misc/ComponentRequirement.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Transform/RectTransform.h"

using UI::Canvas;

namespace
{
// Adds to the shared fixture only a way to make overlay roots whose sorting order counts from the
// moment they enter the manager's list.
class CanvasTest : public UITest
{
protected:
    // A root canvas in overlay mode with the sorting order, set before it is listed.
    Canvas& NewOverlayCanvas(const char* name, int16_t order)
    {
        // The object stays inactive while the fields are written, because the manager picks a
        // canvas's position when it is listed. Activating it first would place it by the default
        // mode and order, and the later field writes would not move it.
        GameObject& gameObject = NewUIObject(name, nullptr, false);
        Canvas& canvas = AddCanvas(gameObject);
        SetCanvasFields(canvas, {{"m_RenderMode", double(Canvas::kScreenSpaceOverlay)}, {"m_SortingOrder", double(order)}});
        gameObject.Activate();
        return canvas;
    }
};

// ------------------------------------------------------------------------------------------
// Data

TEST_F(CanvasTest, AFreshCanvasIsAWorldSpaceRootWithTheDefaultPlacement)
{
    GameObject& gameObject = NewUIObject("Canvas");
    Canvas& canvas = AddCanvas(gameObject);

    EXPECT_EQ(223, Canvas::GetClassTypeStatic().classID);
    EXPECT_EQ(Canvas::kWorldSpace, canvas.GetRenderMode());
    EXPECT_EQ(Canvas::kWorldSpace, canvas.GetEffectiveRenderMode());
    EXPECT_EQ(100.0f, canvas.GetPlaneDistance());
    EXPECT_EQ(1.0f, canvas.GetScaleFactor());
    EXPECT_EQ(100.0f, canvas.GetReferencePixelsPerUnit());
    EXPECT_TRUE(canvas.IsRootCanvas());
    EXPECT_TRUE(Manager().IsListed(canvas));
    // The render order is the position in the manager's list, so the only listed canvas has 0.
    EXPECT_EQ(0, canvas.GetRenderOrder());
}

TEST_F(CanvasTest, TransfersItsFieldsInOrderWithTheirMetaFlags)
{
    Canvas& canvas = AddCanvas(NewUIObject("Canvas"));
    // The transfer records the name of each field as it is visited and notes alignment as
    // "<align>". The expected list therefore pins the stored layout: moving a field or dropping an
    // alignment changes where the following data lies.
    FieldTransfer fields(false);
    canvas.Transfer(fields);
    const std::vector<std::string> expected = {"m_GameObject",
                                               "m_Enabled",
                                               "<align>",
                                               "m_RenderMode",
                                               "m_Camera",
                                               "m_PlaneDistance",
                                               "m_PixelPerfect",
                                               "m_ReceivesEvents",
                                               "m_OverrideSorting",
                                               "m_OverridePixelPerfect",
                                               "m_SortingBucketNormalizedSize",
                                               "m_AdditionalShaderChannelsFlag",
                                               "<align>",
                                               "m_SortingLayerID",
                                               "m_SortingOrder",
                                               "m_TargetDisplay"};
    EXPECT_EQ(expected, fields.visited);
    // Goes together with the conversion for older data: a change of layout that needs a new
    // version has to be matched here.
    EXPECT_EQ(3, fields.declaredVersion);
    EXPECT_EQ(0x800001, fields.meta["m_SortingLayerID"]);
    EXPECT_EQ(1, fields.meta["m_SortingOrder"]);
    EXPECT_EQ(1, fields.meta["m_TargetDisplay"]);
    EXPECT_EQ(0, fields.meta["m_PlaneDistance"]);
}

TEST_F(CanvasTest, DataOfVersionTwoOrLowerGetsTheLegacyShaderChannels)
{
    Canvas& source = AddCanvas(NewUIObject("Source"));
    // Both values differ from what the target could hold by itself: 2 is not the legacy value 25,
    // and 42 is not the default plane distance of 100. Each result thus shows whether it was read
    // or replaced.
    SetCanvasFields(source, {{"m_AdditionalShaderChannelsFlag", 2.0}, {"m_PlaneDistance", 42.0}});

    for (int16_t version : {int16_t(1), int16_t(2), int16_t(3)})
    {
        SCOPED_TRACE(version);
        serialize_test::StoredForm form = serialize_test::StoreObject(source);
        // The stored form is written by the current code and only the version on its root node is
        // changed, so the three passes differ in nothing but the version check. Versions 1 and 2
        // drop the stored 2 and give 25, while version 3 keeps the 2.
        form.tree.GetNode(0).m_Version = version;
        // A new target for each pass keeps the value read in one pass from hiding a failure in the
        // next.
        Canvas& target = AddCanvas(NewUIObject("Target"));
        serialize_test::ReadObjectTolerantly(form, target, kTransferNoHierarchyLinks);
        EXPECT_EQ(version <= 2 ? Canvas::kLegacyShaderChannels : 2, target.GetAdditionalShaderChannels());
        EXPECT_EQ(25, Canvas::kLegacyShaderChannels);
        EXPECT_EQ(42.0f, target.GetPlaneDistance());
    }
}

// ------------------------------------------------------------------------------------------
// Scale factor and reference pixels per unit

TEST_F(CanvasTest, ScaleFactorIsRaisedToTheMinimumIgnoresNaNAndSendsOnlyOnChange)
{
    GameObject& root = NewUIObject("Canvas");
    Canvas& canvas = AddCanvas(root);
    GameObject& child = NewUIObject("Child", &root);
    // The counter sits on a child, so a count shows that the message travels down from the
    // canvas's object and is not just handled on the canvas itself.
    TestUIMessageCounter& counter = AddComponent<TestUIMessageCounter>(child);
    const char* dimensions = "OnRectTransformDimensionsChange";

    // Zero is raised to 0.0001. That differs from the default of 1, so the first message is sent.
    canvas.SetScaleFactor(0.0f);
    EXPECT_EQ(0.0001f, canvas.GetScaleFactor());
    EXPECT_EQ(1, counter.Count(dimensions));

    // NaN compares false with everything, so a plain minimum or equality test would not reliably
    // stop it. The old value has to stay and no message may go out.
    canvas.SetScaleFactor(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(0.0001f, canvas.GetScaleFactor());
    // The value is already 0.0001, so the count stays at 1. Sending here would make children lay
    // themselves out again for nothing.
    canvas.SetScaleFactor(0.0001f);
    EXPECT_EQ(1, counter.Count(dimensions));

    canvas.SetScaleFactor(2.0f);
    EXPECT_EQ(2.0f, canvas.GetScaleFactor());
    EXPECT_EQ(2, counter.Count(dimensions));

    // Shares the minimum and the message with the scale factor: -5 becomes 0.0001 and brings the
    // count to 3, and setting 0.0001 again leaves it there.
    canvas.SetReferencePixelsPerUnit(-5.0f);
    EXPECT_EQ(0.0001f, canvas.GetReferencePixelsPerUnit());
    canvas.SetReferencePixelsPerUnit(0.0001f);
    EXPECT_EQ(3, counter.Count(dimensions));

    // The consistency check raises a stored scale factor below 0.001.
    canvas.SetScaleFactor(0.0005f);
    // The setter's limit of 0.0001 is lower than the one applied here, so 0.0005 passes the setter
    // unchanged and only this call lifts it to 0.001.
    canvas.CheckConsistency();
    EXPECT_EQ(0.001f, canvas.GetScaleFactor());
}

TEST_F(CanvasTest, ANestedCanvasActsOnItsRootsScale)
{
    GameObject& rootObject = NewUIObject("Root");
    Canvas& root = AddCanvas(rootObject);
    Canvas& nested = AddCanvas(NewUIObject("Nested", &rootObject));
    ASSERT_TRUE(IsNestedIn(nested, root));

    // Both setters are called on the nested canvas but change the root, and the nested canvas
    // reads the result back from there. One hierarchy therefore has one scale, whichever of its
    // canvases is used.
    nested.SetScaleFactor(3.0f);
    nested.SetReferencePixelsPerUnit(50.0f);
    EXPECT_EQ(3.0f, root.GetScaleFactor());
    EXPECT_EQ(50.0f, root.GetReferencePixelsPerUnit());
    EXPECT_EQ(3.0f, nested.GetScaleFactor());
}

// ------------------------------------------------------------------------------------------
// Nesting

TEST_F(CanvasTest, CanvasesNestInTheNearestUsableCanvasAbove)
{
    GameObject& topObject = NewUIObject("Top");
    Canvas& top = AddCanvas(topObject);
    GameObject& middleObject = NewUIObject("Middle", &topObject);
    Canvas& middle = AddCanvas(middleObject);
    // An object without a canvas lies between the two, so the search has to go on past the direct
    // parent.
    GameObject& plain = NewUIObject("Plain", &middleObject);
    Canvas& bottom = AddCanvas(NewUIObject("Bottom", &plain));

    EXPECT_TRUE(IsNestedIn(middle, top));
    EXPECT_TRUE(IsNestedIn(bottom, middle));
    EXPECT_EQ(&top, &bottom.GetRootCanvas());
    EXPECT_FALSE(Manager().IsListed(middle));
    EXPECT_FALSE(Manager().IsListed(bottom));
    // Only Top is listed. Middle and Bottom are reached through the nested lists, and listing them
    // as well would give one canvas two places.
    EXPECT_EQ(1u, Manager().GetCanvases().size());

    // A candidate whose game object is inactive (and so not active and enabled) is skipped.
    middleObject.SetActive(false);
    // Bottom is below Middle and so inactive too. The explicit call makes it search again in that
    // state: Middle is passed over and Top, still active, becomes the parent. Middle's nested list
    // must then have let go of it.
    bottom.UpdateParentCanvas();
    EXPECT_TRUE(IsNestedIn(bottom, top));
    EXPECT_TRUE(middle.GetNestedCanvases().empty());

    // Without a usable canvas above it a canvas is a root of the manager's list.
    topObject.SetActive(false);
    // Now neither canvas above is usable, so Bottom enters the manager's list although its own
    // object is not active in the hierarchy.
    bottom.UpdateParentCanvas();
    EXPECT_TRUE(bottom.IsRootCanvas());
    EXPECT_TRUE(Manager().IsListed(bottom));
    EXPECT_TRUE(top.GetNestedCanvases().empty());

    // Active again, the canvases re-resolve their parents.
    topObject.SetActive(true);
    // No explicit update follows this time: activation alone must bring Bottom back under Middle
    // and remove the list entry it gained as a temporary root, which leaves a single entry for
    // Top.
    middleObject.SetActive(true);
    EXPECT_TRUE(IsNestedIn(middle, top));
    EXPECT_TRUE(IsNestedIn(bottom, middle));
    EXPECT_EQ(1u, Manager().GetCanvases().size());
}

TEST_F(CanvasTest, ReparentingACanvasNestsItInItsNewParentCanvas)
{
    GameObject& rootObject = NewUIObject("Root");
    Canvas& root = AddCanvas(rootObject);
    GameObject& loneObject = NewUIObject("Lone");
    Canvas& lone = AddCanvas(loneObject);
    ASSERT_TRUE(Manager().IsListed(lone));

    // The canvas has to notice the move of its transform by itself, as nothing here asks it to
    // update. It must leave the manager's list and join the root's nested list in the same step.
    TransformOf(loneObject).SetParent(&TransformOf(rootObject), false);
    EXPECT_TRUE(IsNestedIn(lone, root));
    EXPECT_FALSE(Manager().IsListed(lone));

    // The way back must also clear the old parent's list, or the root would keep a pointer to a
    // canvas that no longer belongs to it.
    TransformOf(loneObject).SetParent(nullptr, false);
    EXPECT_TRUE(lone.IsRootCanvas());
    EXPECT_TRUE(Manager().IsListed(lone));
    EXPECT_TRUE(root.GetNestedCanvases().empty());
}

TEST_F(CanvasTest, ACanvasAboutToBeDestroyedLetsItsNestedCanvasesMoveUp)
{
    GameObject& topObject = NewUIObject("Top");
    Canvas& top = AddCanvas(topObject);
    GameObject& middleObject = NewUIObject("Middle", &topObject);
    Canvas& middle = AddCanvas(middleObject);
    Canvas& bottom = AddCanvas(NewUIObject("Bottom", &middleObject));
    ASSERT_TRUE(IsNestedIn(bottom, middle));

    // Called directly so that the state between the announcement and the deletion can be looked
    // at. Middle's object is still active here, so it is the destroying mark that makes Bottom's
    // search skip it and settle on Top.
    middle.WillDestroyComponent();
    EXPECT_TRUE(middle.IsDestroying());
    EXPECT_TRUE(IsNestedIn(bottom, top));
    EXPECT_FALSE(IsNestedIn(bottom, middle));
}

TEST_F(CanvasTest, OverrideSortingMovesANestedCanvasToTheManagerListAndBack)
{
    GameObject& rootObject = NewUIObject("Root");
    Canvas& root = AddCanvas(rootObject);
    Canvas& nested = AddCanvas(NewUIObject("Nested", &rootObject));
    ASSERT_TRUE(IsNestedIn(nested, root));

    // Overriding changes which list holds the canvas, not its parent. GetParentCanvas still gives
    // the root while the root's nested list is empty, so code that walks the nested lists does not
    // meet such a canvas.
    nested.SetOverrideSorting(true);
    EXPECT_TRUE(nested.GetOverrideSorting());
    EXPECT_TRUE(Manager().IsListed(nested));
    EXPECT_TRUE(root.GetNestedCanvases().empty());
    EXPECT_EQ(&root, nested.GetParentCanvas());
    EXPECT_EQ(&nested, &nested.GetSortingCanvas());

    // The canvas must move back completely; an entry left in the manager's list would have it
    // there and under the root at once.
    nested.SetOverrideSorting(false);
    EXPECT_FALSE(Manager().IsListed(nested));
    EXPECT_TRUE(IsNestedIn(nested, root));
    EXPECT_EQ(&root, &nested.GetSortingCanvas());

    // A root canvas ignores the setting.
    root.SetOverrideSorting(true);
    EXPECT_FALSE(root.GetOverrideSorting());
}

TEST_F(CanvasTest, DisablingACanvasTakesItOutOfTheListsAndEnablingPutsItBack)
{
    GameObject& rootObject = NewUIObject("Root");
    Canvas& root = AddCanvas(rootObject);
    GameObject& nestedObject = NewUIObject("Nested", &rootObject);
    Canvas& nested = AddCanvas(nestedObject);

    // Disabling clears the parent pointer as well as the list entry, unlike overriding, which
    // keeps the parent.
    nested.SetEnabled(false);
    EXPECT_TRUE(root.GetNestedCanvases().empty());
    EXPECT_EQ(nullptr, nested.GetParentCanvas());
    EXPECT_FALSE(Manager().IsListed(nested));

    // Enabling searches for a parent again, so the canvas returns to the root's nested list and
    // not to the manager's.
    nested.SetEnabled(true);
    EXPECT_TRUE(IsNestedIn(nested, root));
    EXPECT_FALSE(Manager().IsListed(nested));

    root.SetEnabled(false);
    EXPECT_FALSE(Manager().IsListed(root));
    root.SetEnabled(true);
    EXPECT_TRUE(Manager().IsListed(root));
}

TEST_F(CanvasTest, ACanvasDestroyedWithoutBeingDisabledLeavesNoPointerBehind)
{
    GameObject& rootObject = NewUIObject("Root");
    Canvas& root = AddCanvas(rootObject);
    GameObject& nestedObject = NewUIObject("Nested", &rootObject);
    Canvas& nested = AddCanvas(nestedObject);
    GameObject& otherObject = NewUIObject("Other");
    Canvas& other = AddCanvas(otherObject);
    ASSERT_TRUE(IsNestedIn(nested, root));

    // Taking the component off its object and deleting it goes round the usual disabling. The
    // nested canvas must still vanish from its parent's list, and the other root from the
    // manager's, since both lists hold raw pointers that would dangle.
    nestedObject.RemoveComponentAtIndex(nestedObject.GetComponentIndex(&nested));
    DestroySingleObject(&nested);
    EXPECT_TRUE(root.GetNestedCanvases().empty());
    otherObject.RemoveComponentAtIndex(otherObject.GetComponentIndex(&other));
    DestroySingleObject(&other);
    EXPECT_FALSE(Manager().GetCanvases().empty());
    EXPECT_EQ(&root, Manager().GetCanvases()[0]);
    EXPECT_EQ(1u, Manager().GetCanvases().size());
}

// ------------------------------------------------------------------------------------------
// Sorting

TEST_F(CanvasTest, ANestedCanvasReadsItsSortingCanvasesOrderAndIgnoresItsOwn)
{
    GameObject& rootObject = NewUIObject("Root");
    Canvas& root = AddCanvas(rootObject);
    Canvas& nested = AddCanvas(NewUIObject("Nested", &rootObject));

    root.SetSortingOrder(7);
    // The nested canvas's own 3 has no effect while it follows the root, whose 7 is what it
    // reports. Nor may the call reach the root, in contrast to the scale setters.
    nested.SetSortingOrder(3);
    EXPECT_EQ(7, nested.GetSortingOrder());
    EXPECT_EQ(7, root.GetSortingOrder());

    // From here the canvas is its own sorting canvas, so -3 is both stored and reported, and the
    // root keeps its 7.
    nested.SetOverrideSorting(true);
    nested.SetSortingOrder(-3);
    EXPECT_EQ(-3, nested.GetSortingOrder());
    EXPECT_EQ(7, root.GetSortingOrder());
}

TEST_F(CanvasTest, SortingLayersApplyToWorldCanvasesOnlyAndUnknownIDsBecomeZero)
{
    TagManager* tags = static_cast<TagManager*>(Object::Produce(nullptr, &TagManager::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
    dynamic_array<SortingLayerEntry> layers(kMemTempAlloc);
    // Back stands ahead of Default on purpose. A layer's value is its position relative to the
    // default layer, so Back at index 0 and Default at index 1 give 0 - 1 = -1, while the ID stays
    // 77.
    layers.push_back(SortingLayerEntry{core::string("Back", kMemString), 77, 0});
    layers.push_back(SortingLayerEntry{core::string("Default", kMemString), 0, 0});
    tags->ApplyStoredSortingLayers(layers);
    // The earlier manager is kept so that the table can be restored at the end; other tests share
    // the table.
    Object* previous = GetManagerFromTable(kTagManagerSlot);
    SetManagerPtrInTable(kTagManagerSlot, tags);

    Canvas& world = AddCanvas(NewUIObject("World"));
    world.SetSortingLayerID(77);
    EXPECT_EQ(77, world.GetSortingLayerID());
    EXPECT_EQ(-1, world.GetSortingLayerValue());
    // No layer has the ID 12345, so the canvas falls back to ID 0, the default layer, whose value
    // is 0. The earlier 77 must not survive.
    world.SetSortingLayerID(12345);
    EXPECT_EQ(0, world.GetSortingLayerID());
    EXPECT_EQ(0, world.GetSortingLayerValue());

    Canvas& overlay = AddCanvas(NewUIObject("Overlay"));
    SetCanvasFields(overlay, {{"m_RenderMode", double(Canvas::kScreenSpaceOverlay)}});
    overlay.SetSortingLayerID(77);
    EXPECT_EQ(0, overlay.GetSortingLayerID());

    // Camera mode without a camera behaves as overlay.
    Canvas& camera = AddCanvas(NewUIObject("Camera"));
    SetCanvasFields(camera, {{"m_RenderMode", double(Canvas::kScreenSpaceCamera)}});
    EXPECT_EQ(Canvas::kScreenSpaceOverlay, camera.GetEffectiveRenderMode());
    camera.SetSortingLayerID(77);
    EXPECT_EQ(0, camera.GetSortingLayerID());

    // The table is restored before the deletion, so it does not point at a destroyed tag manager
    // in between.
    SetManagerPtrInTable(kTagManagerSlot, previous);
    DestroySingleObject(tags);
}

TEST_F(CanvasTest, TheManagerListsOverlayCanvasesBySortingOrderBeforeOtherModes)
{
    Canvas& world = AddCanvas(NewUIObject("World"));
    Canvas& high = NewOverlayCanvas("High", 5);
    Canvas& low = NewOverlayCanvas("Low", -2);
    // Camera mode without a camera sorts as overlay.
    GameObject& cameraObject = NewUIObject("Camera", nullptr, false);
    Canvas& camera = AddCanvas(cameraObject);
    SetCanvasFields(camera, {{"m_RenderMode", double(Canvas::kScreenSpaceCamera)}, {"m_SortingOrder", 1.0}});
    cameraObject.Activate();

    // Insertion puts an overlay canvas before the first one (of any mode) with a larger order.
    const dynamic_array<Canvas*>& list = Manager().GetCanvases();
    // World, of order 0, comes first and High (5) goes after it. Low (-2) goes before World, and
    // the camera canvas (1) goes before High, which gives Low, World, Camera, High.
    ASSERT_EQ(4u, list.size());
    EXPECT_EQ(&low, list[0]);
    EXPECT_EQ(&world, list[1]);
    EXPECT_EQ(&camera, list[2]);
    EXPECT_EQ(&high, list[3]);

    // Sorting, unlike insertion, looks at the mode first: the overlay canvases come out as -2, 1,
    // 5 and the world canvas goes last despite its order of 0. The reference taken above shows the
    // new order, as the list is sorted in place.
    Manager().SortCanvases();
    EXPECT_EQ(&low, list[0]);
    EXPECT_EQ(&camera, list[1]);
    EXPECT_EQ(&high, list[2]);
    EXPECT_EQ(&world, list[3]);
    EXPECT_EQ(3, world.GetRenderOrder());
    EXPECT_TRUE(UI::CanvasManager::CompareCanvases(low, world));
    EXPECT_FALSE(UI::CanvasManager::CompareCanvases(world, low));
}

TEST_F(CanvasTest, OverlayRootsOfOrdersFiveAndMinusThreeListAsMinusThreeThenFive)
{
    struct Case
    {
        int16_t first, second;
    };
    // Both orders of adding are run, because -3 added second must be put in front while 5 added
    // second goes to the end. The list has to be right before sorting as well as after it.
    for (const Case& order : {Case{5, -3}, Case{-3, 5}})
    {
        SCOPED_TRACE(testing::Message() << "added " << order.first << ", " << order.second);
        Canvas& first = NewOverlayCanvas("First", order.first);
        Canvas& second = NewOverlayCanvas("Second", order.second);
        Canvas& minusThree = order.first == -3 ? first : second;
        Canvas& five = order.first == 5 ? first : second;
        const dynamic_array<Canvas*>& list = Manager().GetCanvases();
        ASSERT_EQ(2u, list.size());
        EXPECT_EQ(&minusThree, list[0]);
        EXPECT_EQ(&five, list[1]);
        Manager().SortCanvases();
        EXPECT_EQ(&minusThree, list[0]);
        EXPECT_EQ(&five, list[1]);
        // Leave the list empty for the next case.
        first.GetGameObject()->SetActive(false);
        second.GetGameObject()->SetActive(false);
        ASSERT_TRUE(list.empty());
    }
}

// A nested canvas of its own order 10 under an overlay root of order 0 sorts at 10 when it
// overrides sorting, else at the root's 0; a root of order 5 tells the two apart.
TEST_F(CanvasTest, ANestedCanvasSortsAtItsOwnOrderOnlyWhenItOverridesSorting)
{
    struct Case
    {
        bool overrideSorting;
        int16_t effectiveOrder;
    };
    for (const Case& test : {Case{true, 10}, Case{false, 0}})
    {
        SCOPED_TRACE(test.overrideSorting ? "overriding" : "not overriding");
        Canvas& root = NewOverlayCanvas("Root", 0);
        Canvas& nested = AddCanvas(NewUIObject("Nested", root.GetGameObject()));
        // Writes the canvas's own order straight into its field. Whether the 10 or the root's 0 is
        // reported then depends only on the override setting that follows.
        SetCanvasFields(nested, {{"m_SortingOrder", 10.0}});
        nested.SetOverrideSorting(test.overrideSorting);
        Canvas& probe = NewOverlayCanvas("Probe", 5);

        EXPECT_EQ(test.effectiveOrder, nested.GetSortingOrder());
        EXPECT_EQ(test.overrideSorting, Manager().IsListed(nested));
        // Overriding gives 10 < 5, false, so the probe comes first; otherwise 0 < 5 puts the
        // nested canvas first. The comparison is checked in both directions, since exactly one of
        // them may be true.
        const bool nestedFirst = test.effectiveOrder < 5;
        EXPECT_EQ(nestedFirst, UI::CanvasManager::CompareCanvases(nested, probe));
        EXPECT_EQ(!nestedFirst, UI::CanvasManager::CompareCanvases(probe, nested));
        // Only an overriding canvas is in the manager's list and has a position there. Sorted, the
        // list is Root (0), Probe (5), Nested (10), so the nested canvas directly follows the
        // probe.
        if (test.overrideSorting)
        {
            Manager().SortCanvases();
            EXPECT_EQ(Manager().GetCanvasRenderOrder(probe) + 1, Manager().GetCanvasRenderOrder(nested));
        }
        root.GetGameObject()->SetActive(false);
        probe.GetGameObject()->SetActive(false);
        ASSERT_TRUE(Manager().GetCanvases().empty());
    }
}

TEST_F(CanvasTest, AddingACanvasTwiceKeepsOneEntry)
{
    Canvas& world = AddCanvas(NewUIObject("World"));
    Canvas& overlay = NewOverlayCanvas("Overlay", 2);
    // One canvas of each kind, since an overlay canvas is placed by its order and a second
    // insertion could put it somewhere else.
    for (Canvas* canvas : {&world, &overlay})
    {
        SCOPED_TRACE(canvas->GetGameObject()->GetName());
        ASSERT_TRUE(Manager().IsListed(*canvas));
        const size_t before = Manager().GetCanvases().size();
        const int32_t position = Manager().GetCanvasRenderOrder(*canvas);
        // Both canvases are listed already. The repeated call must neither add an entry nor move
        // the existing one, so size, count and position are all compared.
        Manager().AddCanvas(*canvas);
        const dynamic_array<Canvas*>& list = Manager().GetCanvases();
        EXPECT_EQ(before, list.size());
        EXPECT_EQ(1, std::count(list.begin(), list.end(), canvas));
        EXPECT_EQ(position, Manager().GetCanvasRenderOrder(*canvas));
    }
}

// ------------------------------------------------------------------------------------------
// Bounds

TEST_F(CanvasTest, CombinedBoundsGrowByTheNestedCanvasesAndAreCachedUntilStale)
{
    GameObject& rootObject = NewUIObject("Root");
    Canvas& root = AddCanvas(rootObject);
    Canvas& nested = AddCanvas(NewUIObject("Nested", &rootObject));

    const MinMaxAABB& empty = root.GetCombinedBounds();
    // Empty bounds run from plus to minus infinity, so the first box they are grown by replaces
    // them without a special case.
    EXPECT_EQ(std::numeric_limits<float>::infinity(), empty.m_Min.x);
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), empty.m_Max.z);

    // Writing the batch data directly does not mark the bounds stale, so the next call still
    // returns the empty result cached above.
    root.GetBatchData().bounds = MinMaxAABB(Vector3f(0, 0, 0), Vector3f(1, 1, 0));
    nested.GetBatchData().bounds = MinMaxAABB(Vector3f(-2, 0.5f, -1), Vector3f(0.5f, 3, 0));
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), root.GetCombinedBounds().m_Max.x);
    // Marking the nested canvas must reach the root, whose bounds include it. The corners are then
    // taken per axis: the minimum is (min(0, -2), min(0, 0.5), min(0, -1)) = (-2, 0, -1) and the
    // maximum (1, 3, 0).
    nested.SetCombinedBoundsStale();
    const MinMaxAABB& combined = root.GetCombinedBounds();
    EXPECT_EQ(Vector3f(-2, 0, -1), combined.m_Min);
    EXPECT_EQ(Vector3f(1, 3, 0), combined.m_Max);
}

// ------------------------------------------------------------------------------------------
// Consistency

TEST_F(CanvasTest, TheConsistencyCheckAddsARectTransformAndMarksTheCanvasDirty)
{
    // Uses the plain object helper, which gives an ordinary transform, because the UI one would
    // already supply what the check is meant to add.
    GameObject& gameObject = NewGameObject("Plain");
    Canvas& canvas = AddCanvas(gameObject);
    EXPECT_FALSE(gameObject.QueryTransform()->Is<UI::RectTransform>());
    // Cleared first so that the dirty flag found afterwards can only come from the check.
    canvas.GetRecordList().flags = 0;

    canvas.CheckConsistency();
    EXPECT_TRUE(gameObject.QueryTransform()->Is<UI::RectTransform>());
    EXPECT_EQ(UI::UIRendererRecordList::kDirty, canvas.GetRecordList().flags);
}

// ------------------------------------------------------------------------------------------
// Module set-up and default materials

TEST_F(CanvasTest, TheModuleRegistersItsRequirementThatACanvasNeedsARectTransform)
{
    const ComponentRequirementList& list = GetUIComponentRequirements();
    ASSERT_EQ(1u, list.count);
    EXPECT_EQ(&Canvas::GetClassTypeStatic(), list.entries[0].type);
    EXPECT_EQ(&UI::RectTransform::GetClassTypeStatic(), list.entries[0].requiredType);

    // Other modules may have registered lists already, so the test compares with the count before
    // the call and looks at the last entry.
    const size_t before = GetModuleRegistry().GetComponentRequirementLists().size();
    RegisterModule_UI();
    const dynamic_array<const ComponentRequirementList*>& lists = GetModuleRegistry().GetComponentRequirementLists();
    ASSERT_EQ(before + 1, lists.size());
    EXPECT_EQ(&list, lists.back());
    // Built from every module's list (the others' pairs name classes this test does not register
    // and are skipped without a message): a canvas needs a rect transform alone.
    {
        TestConsoleCapture capture;
        // Drops the requirements built so far, so the lookup below has to build them again with
        // the list just registered. The second clean-up keeps this result from reaching later
        // tests.
        CleanupComponentRequirements();
        const dynamic_array<const ClassType*>& required = FindRequiredComponents(Canvas::GetClassTypeStatic());
        ASSERT_EQ(1u, required.size());
        EXPECT_EQ(&UI::RectTransform::GetClassTypeStatic(), required[0]);
        EXPECT_EQ("", capture.GetText());
        CleanupComponentRequirements();
    }

    const ClassType* canvasRenderer = GetTypeManager().FindByClassID(222);
    const ClassType* canvasGroup = GetTypeManager().FindByClassID(225);
    // Asserted before use, as the lines below read through both pointers.
    ASSERT_NE(nullptr, canvasRenderer);
    ASSERT_NE(nullptr, canvasGroup);
    EXPECT_STREQ("CanvasRenderer", canvasRenderer->className);
    EXPECT_STREQ("UI", canvasGroup->classNamespace);
}

TEST_F(CanvasTest, TheModuleDefinesItsProfilerMarkers)
{
    const std::map<std::string, uint16_t> expected = {{"Layout", 26},
                                                      {"Render", 27},
                                                      {"Canvas.RenderOverlays", 0},
                                                      {"Canvas.BuildBatch", 0},
                                                      {"CanvasRenderer.SyncTransform", 0},
                                                      {"CanvasRenderer.SyncWorldRect", 0},
                                                      {"CanvasRenderer.SyncClipRect", 0}};
    std::map<std::string, uint16_t> found;
    // Walks the global chain of markers and keeps those with an expected name and the expected
    // flags. A marker that is missing or has other flags leaves the map short, so the one
    // comparison below covers names, flags and categories.
    for (ProfilerMarker* marker = ProfilerMarker::GetFirstMarker(); marker != nullptr; marker = marker->GetNext())
        if (expected.count(marker->GetName()) != 0 && marker->GetFlags() == 8)
            found[marker->GetName()] = marker->GetCategory();
    EXPECT_EQ(expected, found);
    EXPECT_STREQ("Canvas.RenderOverlays", GetCanvasRenderOverlaysMarker().GetName());
}

TEST_F(CanvasTest, TheDefaultUIMaterialsAreCreatedOnceWithoutARenderPipeline)
{
    Material* first = GetDefaultUIMaterial();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, GetDefaultUIMaterial());
    EXPECT_STREQ("Default UI Material", first->GetName());
    EXPECT_EQ(61u, first->GetHideFlags());

    Material* etc1 = GetETC1SupportedUIMaterial();
    ASSERT_NE(nullptr, etc1);
    EXPECT_NE(first, etc1);
    EXPECT_EQ(etc1, GetETC1SupportedUIMaterial());
    EXPECT_STREQ("ETC1 Supported UI Material", etc1->GetName());
    // The pipeline is asked on each call, twice for either kind, even though the second call of
    // each pair returns the material made by the first. A pipeline set later can therefore still
    // take over.
    EXPECT_EQ((std::vector<int32_t>{4, 4, 6, 6}), m_Services.pipelineRequests);
}

TEST_F(CanvasTest, ARenderPipelinesDefaultUIMaterialIsAskedForEveryTime)
{
    Material* pipelineMaterial = Material::CreateMaterial(static_cast<Shader*>(nullptr), 0);
    m_Services.pipelineMaterial = pipelineMaterial;
    // Counting the materials before and after shows that no built-in one is created while the
    // pipeline supplies its own.
    dynamic_array<Object*> before(kMemTempAlloc);
    FindObjectsOfType<Material>(before);

    EXPECT_EQ(pipelineMaterial, GetDefaultUIMaterial());
    EXPECT_EQ(pipelineMaterial, GetDefaultUIMaterial());
    EXPECT_EQ(pipelineMaterial, GetETC1SupportedUIMaterial());
    // The same pipeline material serves both kinds, and the repeated 4 shows that the answer is
    // not remembered between calls.
    EXPECT_EQ((std::vector<int32_t>{4, 4, 6}), m_Services.pipelineRequests);
    dynamic_array<Object*> after(kMemTempAlloc);
    FindObjectsOfType<Material>(after);
    EXPECT_EQ(before.size(), after.size());

    // Taken back before the deletion so that the fixture's service cannot hand out a destroyed
    // material.
    m_Services.pipelineMaterial = nullptr;
    DestroySingleObject(pipelineMaterial);
}
}
