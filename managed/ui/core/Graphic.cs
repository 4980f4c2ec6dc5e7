using VuzadEngine.EventSystems;

namespace VuzadEngine.UI
{
    // The base of everything the UI draws, as the per-canvas registry tracks it. Its drawing
    // members (colour, material, mesh rebuild, canvas renderer) are added with the drawing code.
    public abstract partial class Graphic : UIBehaviour
    {
    }
}
