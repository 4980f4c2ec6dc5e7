using System.Collections;
using System.Collections.Generic;
using VuzadEngine;
using VuzadEngine.UI;
using PictureBook;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // A controller the recording animator rows can hold: the engine has no controller asset yet.
    public class RecordedController : RuntimeAnimatorController
    {
    }

    // The drawing screen's menus and animations in one scene, one after the other: a tool's pop,
    // the director's reveal, the drawing menu's animators, the palette's choices, the character's
    // pop out and back, and the hand's demonstration. Animator calls go to the preloaded
    // recording rows, which print them; the notes name the animators by their identity hashes.
    public class MenusProbe : MonoBehaviour
    {
        const float kFrame = 1.0f / 30.0f;

        public DrawingBoard board;
        public PaletteController palette;
        public MenuTweenDirector director;
        public GameObject panel;
        public GameObject grown;
        public GameObject shownThenHidden;
        public GameObject firstHidden;
        public AnimatorMessenger messenger;
        public AnimatorMessenger clearChoice;
        public GameObject character;
        public Transform anchor;
        public ImageGraphic characterPicture;
        public ImageGraphic bubble;
        public ToolButton brush;
        public ToolButton crayon;
        public ToolButton pencil;
        public ToolButton stamp;
        public ToolButton eraser;
        public BrushSizeItem small;
        public BrushSizeItem large;
        public DrawingDemonstration demo;
        public PageThumbnailList pages;

        static bool Near(Vector3 a, Vector3 b, float tolerance = 1e-4f)
        {
            return Vector3.Distance(a, b) <= tolerance;
        }

        IEnumerator Start()
        {
            // The tools have taken their rest poses.
            yield return null;
            yield return null;
            foreach (object step in ToolPop())
                yield return step;
            foreach (object step in Reveal())
                yield return step;
            MenuAnimators();
            Palette();
            foreach (object step in CharacterPops())
                yield return step;
            foreach (object step in Demonstration())
                yield return step;
            foreach (object step in DemonstrationWithoutAToolOrWithAFailingStep())
                yield return step;
            Note("menus done");
            Application.Quit();
        }

        // Selected twice in a row, the tool overshoots on its way and ends raised and enlarged;
        // deselected, it settles back at rest.
        IEnumerable ToolPop()
        {
            Vector3 rest = brush.transform.localPosition, restScale = brush.transform.localScale;
            Button button = brush.GetComponent<Button>();
            brush.Select();
            yield return null;
            brush.Select();
            bool locked = !button.interactable;
            float start = Time.time, highest = float.MinValue, largest = float.MinValue;
            while (Time.time - start < 0.5f + 3 * kFrame)
            {
                highest = Mathf.Max(highest, brush.transform.localPosition.y);
                largest = Mathf.Max(largest, brush.transform.localScale.x);
                yield return null;
            }
            Vector3 raised = brush.transform.localPosition, enlarged = brush.transform.localScale;
            brush.Deselect();
            start = Time.time;
            while (Time.time - start < 0.5f + 3 * kFrame)
                yield return null;
            Report("ASelectedToolPopsAndADeselectedOneSettles",
                   First(Expect(locked, "the selected tool's button stayed interactable"),
                         Expect(Near(raised, rest + new Vector3(0, 5, 0)) && Near(enlarged, restScale + Vector3.one),
                                "the pop ended at " + Text(raised) + " scaled " + Text(enlarged) + " from " + Text(rest)),
                         Expect(highest > rest.y + 5.1f && largest > restScale.x + 1.02f, "no overshoot: highest " + highest + ", largest " + largest),
                         Expect(Near(brush.transform.localPosition, rest) && Near(brush.transform.localScale, restScale),
                                "the release ended at " + Text(brush.transform.localPosition)),
                         Expect(button.interactable, "the released tool's button is not interactable")));
        }

        // Hidden at once at the start point, flat; shown a tenth of a second later, still nearly
        // flat; at its place and full size half a second after that. A second director leaves
        // the shared one.
        IEnumerable Reveal()
        {
            Vector3 from = new Vector3(-3, -2, 0), to = new Vector3(2, 1, 0);
            director.RevealFromPoint(panel, 4, "unused", from, to);
            string atOnce = First(Expect(!panel.activeSelf, "the panel was not hidden at once"),
                                  Expect(Same(panel.transform.localScale, new Vector3(0.01f, 0.01f, 0)) && Near(panel.transform.position, from),
                                         "the panel starts at " + Text(panel.transform.position) + " scaled " + Text(panel.transform.localScale)));
            float start = Time.time, shownAt = -1, fullAt = -1;
            Vector3 shownScale = Vector3.zero;
            while (Time.time - start < 0.8f)
            {
                yield return null;
                float now = Time.time - start;
                if (shownAt < 0 && panel.activeSelf)
                {
                    shownAt = now;
                    shownScale = panel.transform.localScale;
                }
                if (fullAt < 0 && Near(panel.transform.localScale, Vector3.one) && Near(panel.transform.position, to))
                    fullAt = now;
            }
            GameObject second = new GameObject("SecondDirector");
            second.AddComponent<MenuTweenDirector>();
            Report("RevealFromPointHidesAtOnceAndGrowsAfterATenth",
                   First(atOnce, Expect(shownAt >= 0.1f && shownAt < 0.1f + 3 * kFrame, "shown after " + shownAt),
                         Expect(shownScale.z < 0.2f && shownScale.x < 0.25f, "shown at scale " + Text(shownScale)),
                         Expect(fullAt >= 0.6f - kFrame && fullAt < 0.6f + 3 * kFrame, "full size after " + fullAt),
                         Expect(MenuTweenDirector.Instance == director, "a second director replaced the shared one")));

            // Grown where it stands, with one object shown for the while and another hidden at the
            // end; then shrunk into a point, where it hides.
            director.GrowInPlace(grown, shownThenHidden, firstHidden);
            bool flat = Same(grown.transform.localScale, new Vector3(0.01f, 0.01f, 0));
            start = Time.time;
            bool shownWhileGrowing = false;
            while (Time.time - start < 0.5f)
            {
                yield return null;
                shownWhileGrowing |= shownThenHidden.activeSelf && grown.transform.localScale.x < 1.0f;
            }
            bool firstStillShown = firstHidden.activeSelf;
            while (Time.time - start < 0.6f + 3 * kFrame)
                yield return null;
            string growing = First(Expect(flat, "the grown object started at " + Text(grown.transform.localScale)),
                                   Expect(shownWhileGrowing && firstStillShown, "the shown-then-hidden object was not shown while it grew"),
                                   Expect(Near(grown.transform.localScale, Vector3.one) && grown.activeSelf && !shownThenHidden.activeSelf && !firstHidden.activeSelf,
                                          "after growing: scale " + Text(grown.transform.localScale) + ", shown " + shownThenHidden.activeSelf + ", first " +
                                              firstHidden.activeSelf));
            Vector3 point = new Vector3(-1, 3, 0);
            director.ShrinkToPoint(grown, point);
            start = Time.time;
            bool shownWhileShrinking = true;
            while (Time.time - start < 0.55f)
            {
                yield return null;
                shownWhileShrinking &= grown.activeSelf;
            }
            while (Time.time - start < 0.6f + 3 * kFrame)
                yield return null;
            Report("GrowingInPlaceAndShrinkingIntoAPointEndAsTheirSequencesSay",
                   First(growing, Expect(shownWhileShrinking, "the shrinking object hid before its end"),
                         Expect(!grown.activeSelf && Near(grown.transform.position, point) && Near(grown.transform.localScale, new Vector3(0.01f, 0.01f, 0.01f)),
                                "after shrinking: shown " + grown.activeSelf + " at " + Text(grown.transform.position) + " scaled " + Text(grown.transform.localScale))));
        }

        // Opening the drawing menu leaves drawing input and opens through both animators;
        // choosing closes through them and gives the input back.
        void MenuAnimators()
        {
            messenger.ownAnimator = new Animator();
            messenger.otherAnimator = new Animator();
            Note("menu animators own " + Identity(messenger.ownAnimator) + " other " + Identity(messenger.otherAnimator));
            board.inputEnabled = true;
            board.pointerHeld = false;
            palette.OpenMenu();
            bool leftInput = !board.inputEnabled;
            palette.MenuChoice(messenger.gameObject);
            Report("TheDrawingMenuOpensAndClosesThroughItsAnimators",
                   First(Expect(leftInput, "opening the menu kept drawing input"), Expect(board.inputEnabled, "a choice did not give drawing input back")));
        }

        static bool Lit(ChildTintSetter item, Color colour)
        {
            foreach (Transform child in item.transform)
                if (child.GetComponent<Graphic>().color != colour)
                    return false;
            return item.transform.childCount > 0;
        }

        static Sprite Icon(Component tool)
        {
            return tool.GetComponent<ImageGraphic>().sprite;
        }

        static ChildTintSetter Item(ToolButton tool, int index)
        {
            return tool.items[index].GetComponent<ChildTintSetter>();
        }

        void Palette()
        {
            Color clear = new Color(0, 0, 0, 0);
            Sprite pencilIcon = Icon(pencil), stampIcon = Icon(stamp);
            board.selectedItem = null;
            palette.SelectTool(brush);
            Report("TheOwnItemFlagSelectsTheToolsItemAndTheDripFlagDoesNot",
                   Expect(board.selectedItem == null && board.currentTool == brush, "the dripping brush selected " + board.selectedItem));

            ChildTintSetter blue = Item(brush, 2), red = Item(brush, 0);
            palette.SelectItem(blue);
            Report("TheThirdItemSetsTheIconOfEveryToolThatFollowsThePalette",
                   First(Expect(Icon(brush) == Icon(blue) && Icon(crayon) == Icon(Item(crayon, 2)) && Icon(crayon) != Icon(blue),
                                "the following tools' icons are not their own third items"),
                         Expect(Icon(pencil) == pencilIcon, "the pencil with two items changed its icon"),
                         Expect(Icon(stamp) == stampIcon, "the stamp, which keeps its icon, changed it"),
                         Expect(board.selectedItem == blue && board.selectedSprite == Icon(blue), "the item or its picture was not selected")));
            palette.SelectItem(red);
            Report("ChoosingAnItemMovesTheHighlight",
                   Expect(Lit(red, Color.white) && Lit(blue, clear), "the highlight did not move from the third item to the first"));

            board.RememberSelection();
            palette.SelectTool(eraser);
            bool ownItem = board.selectedItem == eraser.GetComponent<ChildTintSetter>();
            palette.SelectItem(Item(brush, 1));
            bool unchanged = board.selectedItem == eraser.GetComponent<ChildTintSetter>() && !Lit(Item(brush, 1), Color.white) && Icon(crayon) == Icon(Item(crayon, 0));
            palette.SelectTool(brush);
            Report("AnItemUnderTheExcludedToolChangesNothing",
                   First(Expect(ownItem, "the eraser did not select its own item"), Expect(unchanged, "an item was chosen under the eraser"),
                         Expect(board.selectedItem == red, "releasing the eraser did not bring back the item before it")));

            palette.SelectTool(stamp);
            bool stampPicture = board.selectedSprite == stampIcon;
            palette.SelectWidth(large);
            bool keptWidth = board.widthItem == small;
            palette.SelectTool(brush);
            palette.SelectWidth(large);
            Report("AWidthUnderTheStampChangesNothing",
                   First(Expect(stampPicture, "the stamp's own icon is not the stamp picture"), Expect(keptWidth, "the stamp took a width"),
                         Expect(board.widthItem == large, "the brush did not take the width")));

            Color before = large.GetComponent<Graphic>().color;
            large.Dim();
            small.Undim();
            Color dimmed = large.GetComponent<Graphic>().color;
            Report("UnchosenBrushSizesDimToHalfAlpha",
                   Expect(dimmed == new Color(before.r, before.g, before.b, 0.5f) && small.GetComponent<Graphic>().color.a == 1.0f,
                          "dimmed to " + dimmed + ", the chosen one at alpha " + small.GetComponent<Graphic>().color.a));
            large.Undim();

            palette.EnableInput();
            palette.PointerDown();
            palette.PointerExit();
            bool kept = board.inputEnabled;
            palette.PointerUp();
            bool afterUp = board.inputEnabled;
            palette.PointerExit();
            Report("APointerExitWhileHeldKeepsDrawingInputOn",
                   Expect(kept && afterUp && !board.inputEnabled, "input after exit " + kept + ", after up " + afterUp + ", after the next exit " + board.inputEnabled));
        }

        // Out of its point at once, flat; a tenth later it grows towards its anchor and is there
        // at full size after half a second; told to go back, it waits two seconds, shrinks back
        // into the point and hides.
        IEnumerable CharacterPops()
        {
            GameObject host = new GameObject("CharacterHost");
            host.SetActive(false);
            AnimatedCharacterSwitcher switcher = host.AddComponent<AnimatedCharacterSwitcher>();
            RecordedController b = new RecordedController();
            switcher.controllerA = new RecordedController();
            switcher.controllerB = b;
            switcher.controllerC = new RecordedController();
            switcher.defaultController = new RecordedController();
            switcher.characterObject = character;
            switcher.characterImage = characterPicture;
            switcher.bubbleImage = bubble;
            switcher.anchor = anchor;
            character.SetActive(false);
            // The engine has no animator component to add: the switcher gets one of the rows.
            host.SetActive(true);
            switcher.animator = new Animator();
            Note("character animator " + Identity(switcher.animator) + " controller " + Identity(b));
            Vector3 point = new Vector3(-4, -1, 0);
            switcher.PlayFromPoint("Kim", AnimatedCharacterSwitcher.KindB, point.x, point.y, point.z);
            Transform body = character.transform;
            string atOnce = First(Expect(character.activeSelf && bubble.gameObject.activeSelf && characterPicture.enabled && switcher.playing,
                                         "the character or its bubble is not shown"),
                                  Expect(Near(body.position, point) && Same(body.localScale, new Vector3(0.01f, 0.01f, 0)),
                                         "the character starts at " + Text(body.position) + " scaled " + Text(body.localScale)));
            float start = Time.time, growsAt = -1, arrivedAt = -1;
            while (Time.time - start < 0.8f)
            {
                yield return null;
                float now = Time.time - start;
                if (growsAt < 0 && body.localScale.x > 0.011f)
                    growsAt = now;
                if (arrivedAt < 0 && Near(body.localScale, Vector3.one) && Near(body.position, anchor.position))
                    arrivedAt = now;
            }
            switcher.PopInLater();
            start = Time.time;
            float hiddenAt = -1;
            while (Time.time - start < 3.0f && hiddenAt < 0)
            {
                yield return null;
                if (!character.activeSelf)
                    hiddenAt = Time.time - start;
            }
            Report("TheCharacterPopsOutToItsAnchorAndBackAfterTwoSeconds",
                   First(atOnce, Expect(growsAt >= 0.1f && growsAt < 0.1f + 3 * kFrame, "it began to grow after " + growsAt),
                         Expect(arrivedAt >= 0.6f - kFrame && arrivedAt < 0.6f + 3 * kFrame, "it reached its anchor after " + arrivedAt),
                         Expect(hiddenAt >= 2.6f - kFrame && hiddenAt < 2.6f + 3 * kFrame, "it went back in after " + hiddenAt),
                         Expect(Near(body.position, point) && Near(body.localScale, new Vector3(0.01f, 0.01f, 0.01f)),
                                "it went back to " + Text(body.position) + " scaled " + Text(body.localScale))));
        }

        // The hand starts next to its first waypoint and goes on to a second; it draws a stroke
        // through three more, presses the tool and the colour and ends with the default selection.
        IEnumerable Demonstration()
        {
            Transform hand = demo.handObject.transform;
            Vector3 handScale = hand.localScale;
            Vector3 second = demo.waypointRoot.transform.GetChild(1).position;
            // A new book's white pages and the store's blank page.
            pages.CreateBlankPages();
            float ready = Time.time;
            while (Time.time - ready < 0.5f)
                yield return null;
            pages.pageCount = 3;

            // The drawing menu's clear choice clears the page drawn on so far and blanks its picture.
            Texture2D firstPicture = pages.GetPage(1).picture;
            firstPicture.SetPixels32(new Color32[firstPicture.width * firstPicture.height], 0);
            firstPicture.Apply();
            board.currentTool = brush;
            board.RecreateStroke(new List<Vector3> {new Vector3(0, 0, 0), new Vector3(1, 1, 0)}, 1, 0, 0, 1, 0.1f, 0.1f);
            board.currentStroke = null;
            int drawn = board.contentParent.childCount;
            clearChoice.ownAnimator = new Animator();
            clearChoice.otherAnimator = new Animator();
            board.inputEnabled = false;
            palette.MenuChoice(clearChoice.gameObject);
            yield return null;
            Report("TheClearChoiceClearsThePageAndBlanksItsPicture",
                   First(Expect(drawn > 0 && board.contentParent.childCount == 0 && board.orderCounter == 0 && board.strokeCount == 0,
                                drawn + " drawn objects, " + board.contentParent.childCount + " left, order " + board.orderCounter),
                         Expect(firstPicture.GetPixels32()[27].Equals(new Color32(255, 255, 255, 255)), "the page's picture is " + firstPicture.GetPixels32()[27]),
                         Expect(board.inputEnabled, "the choice did not give drawing input back")));
            board.currentTool = brush;
            demo.pageAnimator = new Animator();
            demo.playBookAnimator = new Animator();
            // The play button shows what the demonstration's playback does only when refreshed.
            ToggleSpriteButton play = ToggleSpriteButton.Instance;
            ImageGraphic playImage = (ImageGraphic)play.button.targetGraphic;
            playImage.sprite = null;
            bool playingShown = false;
            Note("page animator " + Identity(demo.pageAnimator) + " state " + Animator.StringToHash(DrawingDemonstration.PageStateName));
            Vector3 before = hand.position;
            demo.StartDemo();
            // Nothing waited at the first waypoint, level with the hand: it already took its first
            // step down towards the second one.
            Vector3 firstStep = hand.position;
            bool noWait = firstStep.y < before.y - 1e-4f && Vector3.Distance(firstStep, second) < Vector3.Distance(before, second);
            BrushStrokeDrawer stroke = null;
            // The stroke goes with the page when the end captures it; its points stay here.
            List<Vector3> points = null;
            float start = Time.time, shrunkAt = -1, pressLength = -1;
            Button toolButton = brush.GetComponent<Button>();
            bool toolPressed = false, colourChosen = false;
            while (demo.demoRunning && Time.time - start < 30.0f)
            {
                if (stroke == null && demo.demoStroke != null)
                {
                    stroke = demo.demoStroke;
                    points = stroke.points;
                    Note("demo stroke line " + Identity(stroke.line));
                }
                if (shrunkAt < 0 && Near(hand.localScale, handScale * 0.75f))
                    shrunkAt = Time.time;
                else if (shrunkAt >= 0 && pressLength < 0 && Near(hand.localScale, handScale))
                    pressLength = Time.time - shrunkAt;
                toolPressed |= !toolButton.interactable && board.widthItem == large;
                colourChosen |= board.selectedItem == demo.demoColorItem;
                playingShown |= pages.isPlaying && playImage.sprite == play.playingSprite;
                yield return null;
            }
            Vector3[] expected = new Vector3[3];
            for (int i = 0; i < 3; ++i)
            {
                Vector3 waypoint = demo.waypointRoot.transform.GetChild(2 + i).position;
                expected[i] = new Vector3(waypoint.x, waypoint.y, 0);
            }
            Report("AHandWithinElevenPixelsNeitherMovesNorWaits", Expect(noWait, "the hand's first step went from " + Text(before) + " to " + Text(firstStep)));
            Report("DemoStrokesTakeOnePointPerWaypoint",
                   Expect(points != null && points.Count == 3 && Near(points[0], expected[0], 1e-3f) && Near(points[1], expected[1], 1e-3f) &&
                              Near(points[2], expected[2], 1e-3f),
                          "the demonstration's stroke holds " + (points != null ? Joined(points) : "nothing")));
            PageImageStore store = PageImageStore.Instance;
            Report("APageWaypointShowsItsPageAndTheNext",
                   Expect(store.firstLabel.text == "2" && store.secondLabel.text == "3" && store.firstView.texture == pages.GetPage(2).picture &&
                              store.secondView.texture == pages.GetPage(3).picture,
                          "the page pair shows " + store.firstLabel.text + " and " + store.secondLabel.text));
            Report("APressShrinksTheHandForATenth",
                   First(Expect(pressLength >= 0.1f - 1e-4f && pressLength < 0.1f + 2 * kFrame, "the hand was small for " + pressLength),
                         Expect(toolPressed && colourChosen, "the tool press " + toolPressed + ", the colour press " + colourChosen)));
            float ended = Time.time;
            while (Time.time - ended < 0.2f)
                yield return null;
            Report("TheDemonstrationsPlaybackShowsOnThePlayButton",
                   Expect(playingShown && playImage.sprite == play.idleSprite, "the play button showed the playback " + playingShown + " and ends on " + playImage.sprite));
            Report("TheEndBringsBackTheDefaultItemAndPopsTheTool",
                   First(Expect(board.selectedItem == board.defaultItem && Lit(board.defaultItem, Color.white) && board.previousItem == demo.demoColorItem,
                                "the default item is not selected and highlighted again"),
                         Expect(!toolButton.interactable && board.currentTool == brush, "the current tool was not popped"),
                         Expect(!hand.gameObject.activeSelf && !demo.demoOverlay.activeSelf, "the hand or the overlay is still shown"),
                         Expect(demo.demoButton.interactable && demo.demoButton.enabled && demo.demoButton.transition == SelectableTransition.Animation,
                                "the start control did not come back"),
                         Expect(board.interactionSwitch.enabled && pages.interactionInput.enabled, "input was not switched back on"),
                         Expect(pages.pageCount == 1 && !pages.isPlaying && PagePreviewManager.Instance.currentPage == 1 && pages.GetPage(1).mark == -1 &&
                                    pages.mainView.texture == PageImageStore.Instance.blankPage,
                                "the pages were not cleared to one: " + pages.pageCount + " pages, page " + PagePreviewManager.Instance.currentPage + " marked " +
                                    pages.GetPage(1).mark)));

            // Once more, stopped a third of a second in, during one of its waits: it does not go on.
            board.selectedItem = Item(brush, 1);
            demo.StartDemo();
            start = Time.time;
            while (Time.time - start < 0.3f)
                yield return null;
            demo.StopDemo();
            Vector3 stoppedAt = hand.position;
            start = Time.time;
            while (Time.time - start < 0.5f)
                yield return null;
            Report("StoppingDuringAWaitHidesTheHandAndRestoresTheDefaults",
                   First(Expect(!hand.gameObject.activeSelf && !demo.demoRunning && Near(hand.position, stoppedAt), "the hand is still shown or moving"),
                         Expect(demo.demoButton.interactable && demo.demoButton.transition == SelectableTransition.Animation, "the start control did not come back"),
                         Expect(board.selectedItem == board.defaultItem, "the default item is not selected")));
        }

        // Twice more: before a tool is chosen its tool press presses nothing and it goes on to
        // the colour; a step that fails (the page waypoint without its page animator) ends it
        // there, and the editor is given back to the child.
        IEnumerable DemonstrationWithoutAToolOrWithAFailingStep()
        {
            board.currentTool = null;
            board.widthItem = small;
            demo.StartDemo();
            float start = Time.time;
            while (demo.demoRunning && board.selectedItem != demo.demoColorItem && Time.time - start < 10.0f)
                yield return null;
            bool wentOn = demo.demoRunning && board.selectedItem == demo.demoColorItem && board.widthItem == demo.demoWidthItem;
            string state = "running " + demo.demoRunning + ", colour chosen " + (board.selectedItem == demo.demoColorItem);
            demo.StopDemo();
            start = Time.time;
            while (Time.time - start < 0.5f)
                yield return null;
            Report("TheToolPressWithoutAToolGoesOnToTheColour", Expect(wentOn, state));

            board.currentTool = brush;
            Animator pageAnimator = demo.pageAnimator;
            demo.pageAnimator = null;
            demo.StartDemo();
            start = Time.time;
            while (demo.demoRunning && Time.time - start < 15.0f)
                yield return null;
            float ended = Time.time;
            while (Time.time - ended < 0.3f)
                yield return null;
            demo.pageAnimator = pageAnimator;
            PageEditorScreen screen = PageEditorScreen.Instance;
            Report("AFailedStepEndsTheDemonstrationNotTheEditor",
                   First(Expect(!demo.demoRunning && !demo.handObject.activeSelf && !demo.demoOverlay.activeSelf, "the demonstration is still shown"),
                         Expect(!screen.busyOverlay.activeSelf && pages.interactionInput.enabled && board.interactionSwitch.enabled, "the editor stays locked"),
                         Expect(demo.demoButton.interactable && board.selectedItem == board.defaultItem,
                                "the start control or the default item did not come back")));
        }
    }
}
