namespace VuzadEngine
{
    // A shader with its property values. Properties named by string are converted to the engine's
    // property identifiers first (Shader.PropertyToID), so the engine only ever sees identifiers.
    public partial class Material : Object
    {
        const string kMainColor = "_Color";
        const string kMainTexture = "_MainTex";

        public Material(Shader shader)
        {
            CreateWithShader(this, shader);
        }

        public Material(Material source)
        {
            CreateWithMaterial(this, source);
        }

        // The contents are not read: materials are no longer made from text.
        public Material(string contents)
        {
            CreateWithString(this);
        }

        public Color color
        {
            get { return GetColor(kMainColor); }
            set { SetColor(kMainColor, value); }
        }

        public Texture mainTexture
        {
            get { return GetTexture(kMainTexture); }
        }

        public Vector2 mainTextureOffset
        {
            get { return GetTextureOffset(kMainTexture); }
            set { SetTextureOffset(kMainTexture, value); }
        }

        public Vector2 mainTextureScale
        {
            get { return GetTextureScale(kMainTexture); }
            set { SetTextureScale(kMainTexture, value); }
        }

        public bool HasProperty(string name) { return HasProperty(Shader.PropertyToID(name)); }

        public void SetFloat(string name, float value) { SetFloatImpl(Shader.PropertyToID(name), value); }
        public void SetFloat(int nameID, float value) { SetFloatImpl(nameID, value); }
        public void SetInt(string name, int value) { SetFloatImpl(Shader.PropertyToID(name), (float)value); }
        public float GetFloat(string name) { return GetFloatImpl(Shader.PropertyToID(name)); }
        public float GetFloat(int nameID) { return GetFloatImpl(nameID); }

        public void SetColor(string name, Color value) { SetColorImpl(Shader.PropertyToID(name), value); }
        public void SetColor(int nameID, Color value) { SetColorImpl(nameID, value); }
        public Color GetColor(string name) { return GetColorImpl(Shader.PropertyToID(name)); }
        public Color GetColor(int nameID) { return GetColorImpl(nameID); }

        // Vectors are kept as colours: x, y, z, w as r, g, b, a.
        public void SetVector(string name, Vector4 value) { SetColorImpl(Shader.PropertyToID(name), (Color)value); }
        public void SetVector(int nameID, Vector4 value) { SetColorImpl(nameID, (Color)value); }
        public Vector4 GetVector(string name) { return (Vector4)GetColorImpl(Shader.PropertyToID(name)); }
        public Vector4 GetVector(int nameID) { return (Vector4)GetColorImpl(nameID); }

        public void SetTexture(string name, Texture value) { SetTextureImpl(Shader.PropertyToID(name), value); }
        public Texture GetTexture(string name) { return GetTextureImpl(Shader.PropertyToID(name)); }

        public void SetTextureOffset(string name, Vector2 value) { SetTextureOffsetImpl(Shader.PropertyToID(name), value); }
        public void SetTextureOffset(int nameID, Vector2 value) { SetTextureOffsetImpl(nameID, value); }
        public void SetTextureScale(string name, Vector2 value) { SetTextureScaleImpl(Shader.PropertyToID(name), value); }
        public void SetTextureScale(int nameID, Vector2 value) { SetTextureScaleImpl(nameID, value); }

        // Scale and offset travel as one value: scale in x and y, offset in z and w.
        public Vector2 GetTextureOffset(string name) { return GetTextureOffset(Shader.PropertyToID(name)); }
        public Vector2 GetTextureOffset(int nameID)
        {
            Vector4 scaleAndOffset = GetTextureScaleAndOffsetImpl(nameID);
            return new Vector2(scaleAndOffset.z, scaleAndOffset.w);
        }

        public Vector2 GetTextureScale(string name) { return GetTextureScale(Shader.PropertyToID(name)); }
        public Vector2 GetTextureScale(int nameID)
        {
            Vector4 scaleAndOffset = GetTextureScaleAndOffsetImpl(nameID);
            return new Vector2(scaleAndOffset.x, scaleAndOffset.y);
        }

        void SetColorImpl(int name, Color color)
        {
            SetColorImpl_Injected(name, ref color);
        }

        Color GetColorImpl(int name)
        {
            Color ret = default(Color);
            GetColorImpl_Injected(name, ref ret);
            return ret;
        }

        Vector4 GetTextureScaleAndOffsetImpl(int name)
        {
            Vector4 ret = default(Vector4);
            GetTextureScaleAndOffsetImpl_Injected(name, ref ret);
            return ret;
        }

        void SetTextureOffsetImpl(int name, Vector2 offset)
        {
            SetTextureOffsetImpl_Injected(name, ref offset);
        }

        void SetTextureScaleImpl(int name, Vector2 scale)
        {
            SetTextureScaleImpl_Injected(name, ref scale);
        }
    }
}
