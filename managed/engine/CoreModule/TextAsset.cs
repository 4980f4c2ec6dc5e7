namespace VuzadEngine
{
    // An asset of text read by scripts.
    public partial class TextAsset : Object
    {
    }
}
