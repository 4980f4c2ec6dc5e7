namespace VuzadEngine
{
    // A screen-space element a GUI layer can hit.
    public partial class GUIElement : Behaviour
    {
    }

    // The screen-space elements of a camera.
    public partial class GUILayer : Behaviour
    {
        // The element at the screen position, or null.
        public GUIElement HitTest(Vector3 screenPosition)
        {
            Vector2 point = new Vector2(screenPosition.x, screenPosition.y);
            return HitTest_Injected(ref point);
        }
    }
}
