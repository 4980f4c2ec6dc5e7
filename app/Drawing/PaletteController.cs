using VuzadEngine;
using VuzadEngine.UI;

namespace PictureBook
{
    // The drawing screen's tool bar, palette and drawing-area pointer events: it changes the
    // selection the drawing board reads (tool, palette item, brush size, stamp picture, the two
    // input flags) and plays the tools' and items' selection effects. The board's palette-item
    // clicks and the drawing demonstration reach it through Instance.
    public class PaletteController : MonoBehaviour
    {
        // Under a tool whose name holds this, palette items cannot be chosen; releasing it
        // brings back the item chosen before it.
        public const string ExcludedToolKeyword = "Eraser";
        public const string MenuObjectName = "DrawingMenu";
        public const string ClearMenuChoice = "MenuClear";
        public const string SecondMenuChoice = "MenuBack";
        public const string WidthChosenMessage = "A brush size was chosen.";
        public const string ClearChoiceMessage = "The page is cleared.";
        public const string SecondChoiceMessage = "The drawing menu was closed.";

        public static PaletteController Instance;

        void Awake()
        {
            Instance = this;
        }

        public void SelectTool(ToolButton tool)
        {
            if (tool == null)
                return;
            DrawingBoard board = DrawingBoard.Instance;
            if (tool.ownItemFlag)
                board.selectedItem = tool.GetComponent<ChildTintSetter>();
            if (tool.iconFlag)
                board.selectedSprite = tool.GetComponent<ImageGraphic>().sprite;
            ToolButton previous = board.currentTool;
            if (previous != null)
                previous.Deselect();
            tool.Select();
            DrawingBoard.HideItems(previous);
            board.currentTool = tool;
            board.ShowToolItems();
        }

        // The tools whose icon follows the palette show their own item at the chosen item's
        // position in the current tool's list.
        public void SelectItem(ChildTintSetter item)
        {
            DrawingBoard board = DrawingBoard.Instance;
            ToolButton tool = board.currentTool;
            if (item == null || (tool != null && tool.name.Contains(ExcludedToolKeyword)))
                return;
            if (board.selectedItem != null)
                board.selectedItem.Unhighlight();
            board.selectedItem = item;
            if (tool != null && !tool.iconFlag)
                board.selectedSprite = item.GetComponent<ImageGraphic>().sprite;
            int position = tool != null ? tool.items.FindIndex(entry => entry != null && entry.name == item.transform.name) : -1;
            if (position >= 0)
            {
                foreach (ToolButton other in board.allTools)
                {
                    if (other.iconFlag || other.items.Count <= position || other.items[position] == null)
                        continue;
                    other.GetComponent<ImageGraphic>().sprite = other.items[position].GetComponent<ImageGraphic>().sprite;
                }
            }
            board.WarnIfNoSelection();
            item.Highlight();
        }

        // Only brushes take a width.
        public void SelectWidth(BrushSizeItem item)
        {
            DrawingBoard board = DrawingBoard.Instance;
            if (item == null || board.currentTool == null || !DrawingBoard.IsBrushName(board.currentTool.name))
                return;
            board.widthItem = item;
            Debug.Log(WidthChosenMessage);
            board.WarnIfNoSelection();
        }

        public void EnableInput()
        {
            DrawingBoard.Instance.inputEnabled = true;
        }

        // Leaving the drawing area with the pointer held keeps drawing on.
        public void PointerExit()
        {
            DrawingBoard board = DrawingBoard.Instance;
            if (!board.pointerHeld)
                board.inputEnabled = false;
        }

        public void PointerDown()
        {
            DrawingBoard.Instance.pointerHeld = true;
        }

        public void PointerUp()
        {
            DrawingBoard.Instance.pointerHeld = false;
        }

        public void OpenMenu()
        {
            PointerExit();
            GameObject.Find(MenuObjectName).GetComponent<AnimatorMessenger>().Open();
        }

        // A choice of the drawing menu closes it and gives drawing input back; the clear choice
        // first clears the page and blanks its picture, only while the editor's state is editing
        // (not while a book is still opening, a save or an export runs, or the screen is left).
        public void MenuChoice(GameObject chosen)
        {
            if (chosen == null)
                return;
            if (chosen.name == ClearMenuChoice && PageEditorScreen.State == PageEditorScreen.EditorState.Editing)
            {
                Debug.Log(ClearChoiceMessage);
                DrawingBoard.Instance.ClearPageAndPicture();
                BookController.NoteClearing();
            }
            else if (chosen.name == SecondMenuChoice)
            {
                Debug.Log(SecondChoiceMessage);
            }
            chosen.GetComponent<AnimatorMessenger>().Close();
            DrawingBoard.Instance.inputEnabled = true;
        }
    }
}
