namespace VuzadEngine
{
    // A screen-space element a GUI layer can hit.
    public partial class GUIElement : Behaviour
    {
    }

    // The screen-space elements of a camera.
    public partial class GUILayer : Behaviour
    {
        // The element at the screen position, or null; z is ignored.
        public GUIElement HitTest(Vector3 screenPosition)
        {
            return HitTest(new Vector2(screenPosition.x, screenPosition.y));
        }

        public GUIElement HitTest(Vector2 screenPosition)
        {
            return HitTest_Injected(ref screenPosition);
        }
    }
}
