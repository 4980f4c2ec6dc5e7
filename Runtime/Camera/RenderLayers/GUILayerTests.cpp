/*
 * Checks the draw order, layer masking and hit testing of the GUI layer with elements that log
 * their names instead of drawing. The fixture sets up one camera with a layer, and each test
 * places elements by rect, z and layer. Joining and leaving take effect only at a render, so a
 * test calls Render between changing an element and expecting HitTest to notice.
 */
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// Shared by the test elements, as they have no way back to the fixture; SetUp and each Render
// empty it.
std::string s_Rendered;
}

// An element over a fixed screen rect that notes its name when it renders.
class GUILayerTestElement : public GUIElement
{
    VZ_DECLARE_OBJECT_CLASS(GUILayerTestElement, GUIElement)
    explicit GUILayerTestElement(MemLabelId label)
        : GUIElement(label)
    {
    }
    Rectf GetScreenRect(const Rectf&) override { return rect; }
    void RenderGUIElement(const Rectf& cameraRect, ShaderPassContext&) override
    {
        // The camera rect's width is logged too, which shows that the layer passes the rect
        // through: "near@100 ".
        s_Rendered += std::string(GetGameObject()->GetName()) + "@" + std::to_string(int(cameraRect.width)) + " ";
    }
    Rectf rect;
};

VZ_DEFINE_OBJECT_CLASS(GUILayerTestElement)

void GUILayerTestElement::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<GUILayerTestElement>(row, false));
}

namespace
{
void RegisterGUILayerTestClasses(void*)
{
    GUILayerTestElement::RegisterClass({"GfxDeviceTests", "GUILayerTestElement", 1998013101, ""});
}
StaticInitCleanupRegistration s_GUILayerTestClassRegistration(&RegisterGUILayerTestClasses, nullptr, 1);

// A camera with a GUI layer over the whole 100 x 50 screen, and elements on game objects of
// their own.
class GUILayerTest : public CameraTestBase
{
protected:
    void SetUp() override
    {
        CameraTestBase::SetUp();
        m_Camera = &NewCamera();
        m_Layer = &AddComponent<GUILayer>(*m_Camera->GetGameObject());
        s_Rendered.clear();
    }
    // Rect, layer and z are set before the game object is activated, so the element is complete by
    // then. The default layer 0 is in every mask these tests use.
    GUILayerTestElement& NewElement(const char* name, const Rectf& rect, float z, uint32_t layer = 0)
    {
        GameObject& gameObject = NewGameObject(name);
        GUILayerTestElement& element = AddComponent<GUILayerTestElement>(gameObject);
        element.rect = rect;
        gameObject.SetLayer(layer);
        TransformOf(gameObject).SetLocalPosition(Vector3f(0.0f, 0.0f, z));
        gameObject.Activate();
        return element;
    }
    // Returns the log of this render alone. It also applies the pending element changes, for which
    // some callers use it without reading the result.
    std::string Render(uint32_t mask = ~0u)
    {
        s_Rendered.clear();
        ShaderPassContext context;
        m_Layer->RenderGUILayer(mask, context, m_Camera->GetPixelRect(true));
        return s_Rendered;
    }

    Camera* m_Camera = nullptr;
    GUILayer* m_Layer = nullptr;
};
}

TEST_F(GUILayerTest, ElementsRenderNearestFirstOnlyInTheMaskAndLeaveWhenDisabled)
{
    NewElement("far", Rectf(0, 0, 10, 10), 5.0f);
    GUILayerTestElement& near = NewElement("near", Rectf(0, 0, 10, 10), -2.0f);
    NewElement("masked", Rectf(0, 0, 10, 10), 1.0f, 4);
    // Local z of -2, 1 and 5 gives this order, whatever the order of creation.
    EXPECT_EQ("near@100 masked@100 far@100 ", Render());
    EXPECT_EQ("near@100 far@100 ", Render(~(1u << 4)));
    // Disabling only queues the removal; the render in the next line applies it.
    near.SetEnabled(false);
    EXPECT_EQ("masked@100 far@100 ", Render());
    near.SetEnabled(true);
    EXPECT_EQ("near@100 masked@100 far@100 ", Render());
}

TEST_F(GUILayerTest, AHitFindsTheGreatestZInsideTheViewportAndEqualZKeepsTheSmallerInstanceID)
{
    // Two elements cover the whole screen at the same z, so only the instance ID can decide
    // between them.
    GUILayerTestElement& first = NewElement("first", Rectf(0, 0, 100, 50), 1.0f);
    GUILayerTestElement& second = NewElement("second", Rectf(0, 0, 100, 50), 1.0f);
    GUILayerTestElement& top = NewElement("top", Rectf(40, 20, 10, 10), 3.0f);
    // With z 9 over the whole screen this would win each hit if layer 2 were not left out.
    NewElement("ignored", Rectf(0, 0, 100, 50), 9.0f, 2);
    // Objects made at run time count their IDs down: which one is smaller is asked, not assumed.
    GUILayerTestElement& smaller = first.GetInstanceID() < second.GetInstanceID() ? first : second;
    GUILayerTestElement& larger = &smaller == &first ? second : first;
    // Elements join the registry when the layer next renders.
    EXPECT_EQ(nullptr, GUILayer::HitTest(*m_Layer, Vector2f(10, 10)));
    Render();
    const struct
    {
        Vector2f position;
        GUIElement* hit;
    } cases[] = {
        {{10, 10}, &smaller},
        {{45, 25}, &top},
        {{50, 30}, &smaller}, // the right and top edges of a rect are outside it
        {{0, 0}, &smaller},
        {{99.9f, 49.9f}, &smaller},
        {{100, 10}, nullptr}, // viewport x of exactly 1
        {{10, 50}, nullptr},  // viewport y of exactly 1
        {{-0.1f, 10}, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.hit, GUILayer::HitTest(*m_Layer, c.position)) << c.position.x << "," << c.position.y;
    // With the preferred element gone after a render, the other one of equal z must be found.
    smaller.SetEnabled(false);
    Render();
    EXPECT_EQ(&larger, GUILayer::HitTest(*m_Layer, Vector2f(10, 10)));
}
