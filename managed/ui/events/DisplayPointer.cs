using VuzadEngine.EventSystems;

namespace VuzadEngine.UI
{
    // Pointer positions between displays.
    public static class DisplayPointer
    {
        // The drag position on the display of the press; false when the pointer is now over
        // another display, so the caller ignores the drag.
        public static bool DragPositionOnPressDisplay(PointerEventData eventData, out Vector2 position)
        {
            int pressDisplay = eventData.pointerPressRaycast.displayIndex;
            Vector3 relative = Display.RelativeMouseAt(eventData.position);
            if ((int)relative.z != pressDisplay)
            {
                position = Vector2.zero;
                return false;
            }
            position = pressDisplay != 0 ? new Vector2(relative.x, relative.y) : eventData.position;
            return true;
        }

        // The mouse position; outside the main display's rendering area it is shifted by the
        // difference of the system and rendering heights.
        public static Vector3 MousePositionOnMainDisplay()
        {
            Vector3 position = Input.mousePosition;
            Display main = Display.main;
            int renderingHeight = main.renderingHeight;
            int systemHeight = main.systemHeight;
            if (renderingHeight != systemHeight &&
                (position.y < 0 || position.x < 0 || position.y > renderingHeight || position.x > main.renderingWidth))
                position.y += systemHeight - renderingHeight;
            return position;
        }
    }
}
