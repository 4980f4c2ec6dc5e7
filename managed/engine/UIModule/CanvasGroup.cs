namespace VuzadEngine
{
    // Something that may turn a raycast away at a screen point: canvas groups, images and masks.
    public interface IRaycastLocationFilter
    {
        bool AcceptsRaycastAt(Vector2 screenPoint, Camera eventCamera);
    }

    // One alpha and the interaction switches for a whole sub-tree of UI elements.
    public sealed partial class CanvasGroup : Behaviour, IRaycastLocationFilter
    {
        public bool AcceptsRaycastAt(Vector2 screenPoint, Camera eventCamera)
        {
            return blocksRaycasts;
        }
    }
}
