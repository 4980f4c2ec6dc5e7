namespace VuzadEngine
{
    // One alpha and the interaction switches for a whole sub-tree of UI elements.
    public sealed partial class CanvasGroup : Behaviour
    {
    }
}
