using System.Collections;
using VuzadEngine.EventSystems;

namespace VuzadEngine.UI
{
    // The label the field writes into its text component (value, composition and mask), the
    // visible window of a text that does not fit, and the caret and selection drawn on a sibling
    // of the text placed exactly over it.
    public partial class InputField
    {
        // Appended to the field's object name for the caret's object.
        const string kCaretObjectSuffix = " Input Caret";

        // The field's own layout of the whole (masked) label, which decides the visible window.
        protected TextGenerator inputTextGenerator
        {
            get
            {
                if (m_InputTextGenerator == null)
                    m_InputTextGenerator = new TextGenerator();
                return m_InputTextGenerator;
            }
        }

        public void ForceLabelRefresh()
        {
            RefreshLabel();
        }

        protected void RefreshLabel()
        {
            if (m_TextComponent == null || m_TextComponent.font == null || m_PreventFontCallback)
                return;
            m_PreventFontCallback = true;
            string composition = compositionString;
            string full = composition.Length > 0 ? text.Substring(0, m_CaretIndex) + composition + text.Substring(m_CaretIndex) : text;
            string shown = inputType == InputType.Password ? new string(asteriskChar, full.Length) : full;
            bool empty = string.IsNullOrEmpty(full);
            if (m_Placeholder != null)
                m_Placeholder.enabled = empty;
            if (!m_AllowInput)
            {
                m_DrawStart = 0;
                m_DrawEnd = m_Text.Length;
            }
            if (!empty)
            {
                Vector2 extents = m_TextComponent.rectTransform.rect.size;
                TextGenerationSettings settings = m_TextComponent.GetGenerationSettings(extents);
                settings.generateOutOfBounds = true;
                inputTextGenerator.PopulateWithErrors(shown, settings, gameObject);
                ScrollToCaret(focusPosition);
                shown = shown.Substring(m_DrawStart, System.Math.Min(m_DrawEnd, shown.Length) - m_DrawStart);
                ShowCaretNow();
            }
            m_TextComponent.text = shown;
            MarkCaretDirty();
            m_PreventFontCallback = false;
        }

        protected bool IsSelectionInView()
        {
            int anchor = anchorPosition;
            int focus = focusPosition;
            return m_DrawStart <= anchor && m_DrawStart <= focus && m_DrawEnd >= anchor && m_DrawEnd >= focus;
        }

        static int LineStart(TextGenerator generator, int line)
        {
            line = Mathf.Clamp(line, 0, generator.lines.Count - 1);
            return generator.lines[line].startCharIdx;
        }

        static int LineEnd(TextGenerator generator, int line)
        {
            line = System.Math.Max(line, 0);
            if (line + 1 < generator.lines.Count)
                return generator.lines[line + 1].startCharIdx - 1;
            return generator.characterCountVisible;
        }

        static float LineBottom(TextGenerator generator, int line)
        {
            UILineInfo info = generator.lines[line];
            float bottom = info.topY - info.height;
            if (line == generator.lines.Count - 1)
                bottom += info.leading;
            return bottom;
        }

        // Moves the visible window so that the position p stays in it.
        protected void ScrollToCaret(int p)
        {
            TextGenerator generator = inputTextGenerator;
            if (generator.lineCount == 0)
                return;
            Rect extents = generator.rectExtents;
            float maxWidth = extents.width;
            float maxHeight = extents.height;
            if (!multiLine)
            {
                int visible = generator.characterCountVisible;
                if (m_DrawEnd > visible)
                    m_DrawEnd = visible;
                float width = 0f;
                if (p > m_DrawEnd || (p == m_DrawEnd && m_DrawStart > 0))
                {
                    m_DrawEnd = p;
                    m_DrawStart = p;
                    for (int i = p - 1; i >= 0; --i)
                    {
                        if (width + generator.characters[i].charWidth > maxWidth)
                            break;
                        width += generator.characters[i].charWidth;
                        m_DrawStart = i;
                    }
                    width = 0f;
                    for (int i = m_DrawStart; i < m_DrawEnd; ++i)
                        width += generator.characters[i].charWidth;
                }
                else
                {
                    if (p < m_DrawStart)
                        m_DrawStart = p;
                    m_DrawEnd = m_DrawStart;
                }
                while (m_DrawEnd < visible)
                {
                    width += generator.characters[m_DrawEnd].charWidth;
                    if (width > maxWidth)
                        break;
                    m_DrawEnd++;
                }
                return;
            }
            int caretLine = LineOfCharacter(p, generator);
            if (p > m_DrawEnd)
            {
                m_DrawEnd = LineEnd(generator, caretLine);
                float bottom = LineBottom(generator, caretLine);
                int s = caretLine;
                while (s > 0 && generator.lines[s - 1].topY - bottom <= maxHeight)
                    s--;
                m_DrawStart = LineStart(generator, s);
            }
            else
            {
                if (p < m_DrawStart)
                    m_DrawStart = LineStart(generator, caretLine);
                int s = LineOfCharacter(m_DrawStart, generator);
                int e = s;
                float top = generator.lines[s].topY;
                float bottom = LineBottom(generator, s);
                while (e < generator.lineCount - 1)
                {
                    bottom = LineBottom(generator, e + 1);
                    if (top - bottom > maxHeight)
                        break;
                    e++;
                }
                m_DrawEnd = LineEnd(generator, e);
                while (s > 0 && generator.lines[s - 1].topY - bottom <= maxHeight)
                    s--;
                m_DrawStart = LineStart(generator, s);
            }
        }

        // --- Caret and selection -----------------------------------------------------------------

        protected void RebuildCaretMesh()
        {
            if (!shouldHideMobileInput)
                return;
            if (m_CaretRenderer == null && m_TextComponent != null)
            {
                GameObject caret = new GameObject(transform.name + kCaretObjectSuffix, typeof(RectTransform), typeof(CanvasRenderer));
                caret.hideFlags = (HideFlags)52;
                caret.transform.SetParent(m_TextComponent.transform.parent);
                caret.transform.SetAsFirstSibling();
                caret.layer = gameObject.layer;
                m_CaretRect = caret.GetComponent<RectTransform>();
                m_CaretRenderer = caret.GetComponent<CanvasRenderer>();
                m_CaretRenderer.SetMaterial(m_TextComponent.ModifyMaterial(Graphic.sharedDefaultMaterial), Texture2D.whiteTexture);
                caret.AddComponent<LayoutElement>().ignoreLayout = true;
                AlignCaretRect();
            }
            if (m_CaretRenderer == null)
                return;
            if (m_Mesh == null)
                m_Mesh = new Mesh();
            FillCaretMesh(m_Mesh);
            m_CaretRenderer.SetMesh(m_Mesh);
        }

        protected void AlignCaretRect()
        {
            if (m_TextComponent == null || m_CaretRect == null)
                return;
            RectTransform textRect = m_TextComponent.rectTransform;
            if (m_CaretRect.localPosition != textRect.localPosition || m_CaretRect.localRotation != textRect.localRotation ||
                m_CaretRect.localScale != textRect.localScale || m_CaretRect.anchorMin != textRect.anchorMin || m_CaretRect.anchorMax != textRect.anchorMax ||
                m_CaretRect.anchoredPosition != textRect.anchoredPosition || m_CaretRect.sizeDelta != textRect.sizeDelta || m_CaretRect.pivot != textRect.pivot)
            {
                m_CaretRect.localPosition = textRect.localPosition;
                m_CaretRect.localRotation = textRect.localRotation;
                m_CaretRect.localScale = textRect.localScale;
                m_CaretRect.anchorMin = textRect.anchorMin;
                m_CaretRect.anchorMax = textRect.anchorMax;
                m_CaretRect.anchoredPosition = textRect.anchoredPosition;
                m_CaretRect.sizeDelta = textRect.sizeDelta;
                m_CaretRect.pivot = textRect.pivot;
            }
        }

        void ApplyCaretMaterial()
        {
            if (m_TextComponent != null && m_CaretRenderer != null)
                m_CaretRenderer.SetMaterial(m_TextComponent.ModifyMaterial(Graphic.sharedDefaultMaterial), Texture2D.whiteTexture);
        }

        void FillCaretMesh(Mesh mesh)
        {
            using (VertexHelper helper = new VertexHelper())
            {
                if (m_AllowInput)
                {
                    Vector2 snap = m_TextComponent.PixelAdjustPoint(Vector2.zero);
                    if (!hasTextSelection)
                        BuildCaretQuad(helper, snap);
                    else
                        BuildSelectionQuads(helper, snap);
                }
                helper.FillMesh(mesh);
            }
        }

        void CreateCaretVertices()
        {
            m_CaretVertices = new UIVertex[4];
            for (int i = 0; i < m_CaretVertices.Length; i++)
            {
                m_CaretVertices[i] = UIVertex.simpleVert;
                m_CaretVertices[i].uv0 = Vector2.zero;
            }
        }

        protected void BuildCaretQuad(VertexHelper builder, Vector2 snap)
        {
            if (!m_CaretVisible)
                return;
            if (m_CaretVertices == null)
                CreateCaretVertices();
            float width = m_CaretWidth;
            int a = System.Math.Max(0, anchorPosition - m_DrawStart);
            TextGenerator generator = m_TextComponent.cachedTextGenerator;
            if (generator == null || generator.lineCount == 0)
                return;
            float unitsPerPixel = 1f / m_TextComponent.pixelsPerUnit;
            float x = a < generator.characters.Count ? generator.characters[a].cursorPos.x : 0f;
            x *= unitsPerPixel;
            Rect textRect = m_TextComponent.rectTransform.rect;
            if (x > textRect.xMax)
                x = textRect.xMax;
            int line = LineOfCharacter(a, generator);
            float top = generator.lines[line].topY * unitsPerPixel;
            float height = generator.lines[line].height * unitsPerPixel;
            Color color = caretColor;
            for (int i = 0; i < m_CaretVertices.Length; i++)
                m_CaretVertices[i].color = color;
            m_CaretVertices[0].position = new Vector3(x, top - height, 0f);
            m_CaretVertices[1].position = new Vector3(x + width, top - height, 0f);
            m_CaretVertices[2].position = new Vector3(x + width, top, 0f);
            m_CaretVertices[3].position = new Vector3(x, top, 0f);
            if (snap != Vector2.zero)
            {
                for (int i = 0; i < m_CaretVertices.Length; i++)
                {
                    UIVertex vertex = m_CaretVertices[i];
                    vertex.position.x += snap.x;
                    vertex.position.y += snap.y;
                    m_CaretVertices[i] = vertex;
                }
            }
            builder.AddQuad(m_CaretVertices);
            BaseInput input = inputSource;
            if (input != null)
            {
                float screenHeight = Screen.height;
                Canvas canvas = m_TextComponent.canvas;
                int display = canvas != null ? canvas.targetDisplay : 0;
                if (display > 0 && display < Display.displays.Length)
                    screenHeight = Display.displays[display].renderingHeight;
                input.compositionCursorPos = new Vector2(x, screenHeight - top);
            }
        }

        protected void BuildSelectionQuads(VertexHelper builder, Vector2 snap)
        {
            int start = System.Math.Max(0, anchorPosition - m_DrawStart);
            int end = System.Math.Max(0, focusPosition - m_DrawStart);
            if (start > end)
            {
                int swap = start;
                start = end;
                end = swap;
            }
            end -= 1;
            TextGenerator generator = m_TextComponent.cachedTextGenerator;
            if (generator.lineCount <= 0)
                return;
            float unitsPerPixel = 1f / m_TextComponent.pixelsPerUnit;
            Rect textRect = m_TextComponent.rectTransform.rect;
            int line = LineOfCharacter(start, generator);
            int lineLast = LineEnd(generator, line);
            UIVertex vertex = UIVertex.simpleVert;
            vertex.uv0 = Vector2.zero;
            vertex.color = selectionColor;
            int characterCount = generator.characters.Count;
            int c = start;
            while (c <= end && c < characterCount)
            {
                if (c == lineLast || c == end)
                {
                    UICharInfo first = generator.characters[start];
                    UICharInfo last = generator.characters[c];
                    UILineInfo lineInfo = generator.lines[line];
                    float left = first.cursorPos.x * unitsPerPixel;
                    float top = lineInfo.topY * unitsPerPixel;
                    float right = (last.cursorPos.x + last.charWidth) * unitsPerPixel;
                    float bottom = top - lineInfo.height * unitsPerPixel;
                    if (right > textRect.xMax || right < textRect.xMin)
                        right = textRect.xMax;
                    int index = builder.vertexCount;
                    vertex.position = new Vector3(left + snap.x, bottom + snap.y, 0f);
                    builder.AddVertex(vertex);
                    vertex.position = new Vector3(right + snap.x, bottom + snap.y, 0f);
                    builder.AddVertex(vertex);
                    vertex.position = new Vector3(right + snap.x, top + snap.y, 0f);
                    builder.AddVertex(vertex);
                    vertex.position = new Vector3(left + snap.x, top + snap.y, 0f);
                    builder.AddVertex(vertex);
                    builder.AddTriangle(index, index + 1, index + 2);
                    builder.AddTriangle(index + 2, index + 3, index);
                    start = c + 1;
                    line++;
                    lineLast = LineEnd(generator, line);
                }
                c++;
            }
        }

        // --- Blinking ----------------------------------------------------------------------------

        void ShowCaretNow()
        {
            if (!m_AllowInput)
                return;
            m_CaretVisible = true;
            m_BlinkStartTime = Time.unscaledTime;
            EnsureBlinking();
        }

        void EnsureBlinking()
        {
            if (!m_AllowInput)
                return;
            if (m_CaretBlinkRate > 0f)
            {
                if (m_BlinkCoroutine == null)
                    m_BlinkCoroutine = StartCoroutine(BlinkCaret());
            }
            else
            {
                m_CaretVisible = true;
            }
        }

        IEnumerator BlinkCaret()
        {
            m_CaretVisible = true;
            yield return null;
            while (isFocused && m_CaretBlinkRate > 0f)
            {
                float period = 1f / m_CaretBlinkRate;
                bool on = (Time.unscaledTime - m_BlinkStartTime) % period < period / 2f;
                if (m_CaretVisible != on)
                {
                    m_CaretVisible = on;
                    if (!hasTextSelection)
                        MarkCaretDirty();
                }
                yield return null;
            }
            m_BlinkCoroutine = null;
        }

        // --- Preferred sizes ---------------------------------------------------------------------

        public virtual float preferredWidth
        {
            get
            {
                if (m_TextComponent == null)
                    return 0f;
                TextGenerationSettings settings = m_TextComponent.GetGenerationSettings(Vector2.zero);
                return m_TextComponent.cachedTextGeneratorForLayout.GetPreferredWidth(m_Text, settings) / m_TextComponent.pixelsPerUnit;
            }
        }

        public virtual float preferredHeight
        {
            get
            {
                if (m_TextComponent == null)
                    return 0f;
                TextGenerationSettings settings = m_TextComponent.GetGenerationSettings(new Vector2(m_TextComponent.rectTransform.rect.size.x, 0f));
                return m_TextComponent.cachedTextGeneratorForLayout.GetPreferredHeight(m_Text, settings) / m_TextComponent.pixelsPerUnit;
            }
        }
    }
}
