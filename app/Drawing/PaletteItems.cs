using VuzadEngine;

namespace PictureBook
{
    // A palette item: its colour is the brush colour of new strokes. Its highlight comes with
    // the palette's UI.
    public class ChildTintSetter : MonoBehaviour
    {
        public Color color;
    }

    // Takes a clicked palette item and makes it the drawing board's selected item.
    public interface IPaletteItemHandler
    {
        void SelectItem(ChildTintSetter item);
    }

    // A brush size of the palette: its width is both widths of new strokes.
    public class BrushSizeItem : MonoBehaviour
    {
        public float width = 0.025f;
    }
}
