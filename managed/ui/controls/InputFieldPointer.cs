using System.Collections;
using VuzadEngine.EventSystems;

namespace VuzadEngine.UI
{
    // Presses place the caret at the character under the pointer, drags extend the selection, and
    // while the drag pointer stays outside the text the window scrolls step by step.
    public partial class InputField
    {
        const float kSingleLineScrollDelay = 0.05f;
        const float kMultiLineScrollDelay = 0.1f;

        bool CanDrag(PointerEventData eventData)
        {
            return IsActive() && IsInteractable() && eventData.button == PointerEventData.InputButton.Left && m_TextComponent != null &&
                   (EditsInPlace() || m_HideMobileInput);
        }

        public override void OnPointerDown(PointerEventData eventData)
        {
            if (!CanDrag(eventData))
                return;
            EventSystem.current.SetSelectedGameObject(gameObject, eventData);
            bool hadFocus = m_AllowInput;
            base.OnPointerDown(eventData);
            if (!EditsInPlace() && (m_TouchKeyboard == null || !m_TouchKeyboard.active))
            {
                OnSelect(eventData);
                return;
            }
            if (hadFocus)
            {
                Vector2 local;
                RectTransformUtility.ScreenPointToLocalPointInRectangle(m_TextComponent.rectTransform, eventData.pointerPressRaycast.screenPosition,
                                                                        eventData.pressEventCamera, out local);
                int index = CharacterIndexAt(local) + m_DrawStart;
                anchorPosition = index;
                focusPosition = index;
            }
            RefreshLabel();
            eventData.Use();
        }

        public virtual void OnBeginDrag(PointerEventData eventData)
        {
            if (CanDrag(eventData))
                m_UpdatingDrag = true;
        }

        public virtual void OnDrag(PointerEventData eventData)
        {
            if (!CanDrag(eventData))
                return;
            Vector2 position;
            if (!DisplayPointer.DragPositionOnPressDisplay(eventData, out position))
                return;
            Vector2 local;
            RectTransformUtility.ScreenPointToLocalPointInRectangle(m_TextComponent.rectTransform, position, eventData.pressEventCamera, out local);
            focusPosition = CharacterIndexAt(local) + m_DrawStart;
            MarkCaretDirty();
            m_DragOutOfBounds = !RectTransformUtility.ContainsScreenPoint(m_TextComponent.rectTransform, eventData.position, eventData.pressEventCamera);
            if (m_DragOutOfBounds && m_DragCoroutine == null)
                m_DragCoroutine = StartCoroutine(AutoScrollWhileDragging(eventData));
            eventData.Use();
        }

        public virtual void OnEndDrag(PointerEventData eventData)
        {
            if (CanDrag(eventData))
                m_UpdatingDrag = false;
        }

        IEnumerator AutoScrollWhileDragging(PointerEventData eventData)
        {
            while (m_UpdatingDrag && m_DragOutOfBounds)
            {
                Vector2 position;
                if (!DisplayPointer.DragPositionOnPressDisplay(eventData, out position))
                    break;
                Vector2 local;
                RectTransformUtility.ScreenPointToLocalPointInRectangle(m_TextComponent.rectTransform, position, eventData.pressEventCamera, out local);
                Rect r = m_TextComponent.rectTransform.rect;
                if (multiLine)
                {
                    if (local.y > r.yMax)
                        MoveUp(true, true);
                    else if (local.y < r.yMin)
                        MoveDown(true, true);
                }
                else
                {
                    if (local.x < r.xMin)
                        MoveLeft(true, false);
                    else if (local.x > r.xMax)
                        MoveRight(true, false);
                }
                RefreshLabel();
                float delay = multiLine ? kMultiLineScrollDelay : kSingleLineScrollDelay;
                if (m_DragWait == null)
                    m_DragWait = new WaitForSecondsRealtime(delay);
                else
                    m_DragWait.waitTime = delay;
                yield return m_DragWait;
            }
            m_DragCoroutine = null;
        }

        // The index into the visible label of the character boundary nearest a local point.
        protected int CharacterIndexAt(Vector2 pos)
        {
            TextGenerator generator = m_TextComponent.cachedTextGenerator;
            if (generator.lineCount == 0)
                return 0;
            int line = LineAtLocalY(pos, generator);
            if (line < 0)
                return 0;
            if (line >= generator.lineCount)
                return generator.characterCountVisible;
            int start = generator.lines[line].startCharIdx;
            int end = LineEnd(generator, line);
            float pixelsPerUnit = m_TextComponent.pixelsPerUnit;
            for (int i = start; i < end && i < generator.characterCountVisible; i++)
            {
                UICharInfo info = generator.characters[i];
                float x = info.cursorPos.x / pixelsPerUnit;
                float w = info.charWidth / pixelsPerUnit;
                if (pos.x - x < x + w - pos.x)
                    return i;
            }
            return end;
        }

        int LineAtLocalY(Vector2 pos, TextGenerator generator)
        {
            if (!multiLine)
                return 0;
            float y = pos.y * m_TextComponent.pixelsPerUnit;
            float previousBottom = 0f;
            for (int i = 0; i < generator.lineCount; ++i)
            {
                float top = generator.lines[i].topY;
                float bottom = top - generator.lines[i].height;
                if (y > top)
                {
                    float gap = top - previousBottom;
                    return y > top - gap / 2f ? i - 1 : i;
                }
                if (y > bottom)
                    return i;
                previousBottom = bottom;
            }
            return generator.lineCount;
        }

        public Vector2 ScreenToLocal(Vector2 screen)
        {
            Canvas canvas = m_TextComponent.canvas;
            if (canvas == null)
                return screen;
            Vector3 local = Vector3.zero;
            if (canvas.renderMode == RenderMode.ScreenSpaceOverlay)
            {
                local = m_TextComponent.transform.InverseTransformPoint(new Vector3(screen.x, screen.y, 0f));
            }
            else if (canvas.worldCamera != null)
            {
                Ray ray = canvas.worldCamera.ScreenPointToRay(screen);
                Plane plane = new Plane(m_TextComponent.transform.forward, m_TextComponent.transform.position);
                float distance;
                plane.Raycast(ray, out distance);
                local = m_TextComponent.transform.InverseTransformPoint(ray.GetPoint(distance));
            }
            return new Vector2(local.x, local.y);
        }
    }
}
