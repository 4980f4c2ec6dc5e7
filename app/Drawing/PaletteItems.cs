using VuzadEngine;
using VuzadEngine.UI;

namespace PictureBook
{
    // A palette item: its colour is the brush colour of new strokes, the sprite of its image the
    // stamp picture. Highlighting paints its children's graphics white, removing the highlight
    // makes them fully transparent.
    public class ChildTintSetter : MonoBehaviour
    {
        public Color color;

        public void Highlight()
        {
            TintChildren(Color.white);
        }

        public void Unhighlight()
        {
            TintChildren(new Color(0.0f, 0.0f, 0.0f, 0.0f));
        }

        void TintChildren(Color tint)
        {
            foreach (Transform child in transform)
            {
                Graphic graphic = child.GetComponent<Graphic>();
                if (graphic != null)
                    graphic.color = tint;
            }
        }
    }

    // A brush size of the palette: its width is both widths of new strokes. A size that is not
    // chosen is dimmed to half its alpha.
    public class BrushSizeItem : MonoBehaviour
    {
        public float width = 0.025f;

        public void Dim()
        {
            SetAlpha(0.5f);
        }

        public void Undim()
        {
            SetAlpha(1.0f);
        }

        void SetAlpha(float alpha)
        {
            Graphic graphic = GetComponent<Graphic>();
            Color colour = graphic.color;
            colour.a = alpha;
            graphic.color = colour;
        }
    }
}
