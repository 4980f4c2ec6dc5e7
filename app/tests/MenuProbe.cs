using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using VuzadEngine;
using VuzadEngine.UI;
using PictureBook;
using static PictureBookTests.CheckReport;
using Object = VuzadEngine.Object;

namespace PictureBookTests
{
    // An item that counts how often its sequence played and stopped it.
    public class CountingItem : MonoBehaviour, ISequenceItem
    {
        public int plays;
        public int stops;
        public void Prepare() { }
        public void Rewind() { }
        public void Pause() { }
        public bool IsAvailable() { return true; }
        public void Refresh() { }
        public void Play() { plays += 1; }
        public void Stop() { stops += 1; }
        public void Resume() { }
        public void Release() { }
    }

    // The main menu's scroll, page runs and scene requests; the library's slots on shelves the
    // probe builds; the sample buttons on the shipped samples; the touch challenge before the
    // feedback mail, driven by the host script's touches; the mail's texts.
    public class MenuProbe : MonoBehaviour
    {
        static GameObject Ui(string name, Transform parent)
        {
            GameObject made = new GameObject(name, typeof(RectTransform));
            if (parent != null)
                made.transform.SetParent(parent, false);
            return made;
        }

        static T Graphic<T>(string name, Transform parent) where T : Component
        {
            GameObject made = Ui(name, parent);
            made.AddComponent<CanvasRenderer>();
            return made.AddComponent<T>();
        }

        // A menu of `pages` pages, every one a sequence with one counting item, inactive until
        // the caller activates it.
        static MainMenuScreen NewMenu(int pages)
        {
            GameObject host = Ui("Menu", null);
            host.SetActive(false);
            MainMenuScreen menu = host.AddComponent<MainMenuScreen>();
            menu.pagesRoot = Ui("Pages", host.transform);
            for (int i = 0; i < pages; ++i)
            {
                GameObject page = Ui("Page" + i + MainMenuScreen.SequenceMarker, menu.pagesRoot.transform);
                page.AddComponent<SequencedObjectSwitcher>();
                Ui("Item", page.transform).AddComponent<CountingItem>();
            }
            menu.nextArrow = Ui("Next", host.transform);
            menu.previousArrow = Ui("Previous", host.transform);
            menu.loadingOverlay = Ui("Overlay", host.transform);
            menu.menuPanel = Ui("Panel", host.transform);
            menu.progressBar = Ui("Progress", host.transform).AddComponent<Slider>();
            menu.notice = Ui("Notice", host.transform);
            foreach (string direction in new[] {SwipeDirections.Down, SwipeDirections.Left, SwipeDirections.Right, SwipeDirections.Up})
                menu.hints.Add(Ui(MainMenuScreen.HintPrefix + direction, host.transform));
            menu.pageLabel = Graphic<Text>("Label", host.transform);
            return menu;
        }

        static int Plays(MainMenuScreen menu, int sequence)
        {
            return menu.sequences[sequence].items[0] is CountingItem counting ? counting.plays : -1;
        }

        IEnumerator Start()
        {
            PlayerPrefs.DeleteAll();
            yield return null;
            foreach (object step in Scroll())
                yield return step;
            foreach (object step in LastPage())
                yield return step;
            foreach (object step in CheckLibrary())
                yield return step;
            foreach (object step in CheckFullLibrary())
                yield return step;
            foreach (object step in SlotOpening())
                yield return step;
            foreach (object step in Samples())
                yield return step;
            CheckMailTexts();
            foreach (object step in Challenge())
                yield return step;
            foreach (object step in SceneRequests())
                yield return step;
        }

        // Next from page 1: each frame the panel covers a fifth of what is left (fixed step 0.02,
        // speed 10) and ends within 2 of -1024; the label and arrows follow.
        IEnumerable Scroll()
        {
            MainMenuScreen menu = NewMenu(7);
            menu.gameObject.SetActive(true);
            yield return null;
            yield return null;
            menu.NextPage();
            var xs = new List<float>();
            for (int frame = 0; frame < 60; ++frame)
            {
                yield return null;
                xs.Add(menu.scrolledPanel.anchoredPosition.x);
            }
            string failure = "";
            for (int i = 0; i + 1 < xs.Count && failure == "" && Mathf.Abs(xs[i] + 1024) > 2; ++i)
            {
                float expected = xs[i] - 0.2f * Mathf.Abs(xs[i] + 1024);
                if (Mathf.Abs(xs[i + 1] - expected) > 0.01f)
                    failure = "frame " + i + ": " + xs[i] + " then " + xs[i + 1] + ", not " + expected;
            }
            float last = xs[xs.Count - 1];
            Report("TheScrollCoversAFifthOfTheRestEachFrameAndStopsWithinTwo",
                   First(failure, Expect(Mathf.Abs(xs[0] + 1024 * 0.2f) < 0.01f, "the first frame gave " + xs[0]),
                         Expect(Mathf.Abs(last + 1024) <= 2 && !menu.moving, "it ends at " + last + (menu.moving ? ", moving" : "")),
                         Expect(menu.pageLabel.text == "2" + MainMenuScreen.PageSeparator + "7", "the label reads " + menu.pageLabel.text),
                         Expect(menu.previousArrow.activeSelf && menu.nextArrow.activeSelf, "not both arrows shown")));
            // Page 2's run: sequences 0, 1 and 2, a second each, the progress at 1 only at the last.
            yield return new WaitForSeconds(3.2f);
            Report("PageTwosRunPlaysTheFirstThreeSequences",
                   Expect(Plays(menu, 0) == 2 && Plays(menu, 1) == 1 && Plays(menu, 2) == 1 && Plays(menu, 3) == 0 && !menu.busy &&
                              !menu.loadingOverlay.activeSelf,
                          "plays " + Plays(menu, 0) + " " + Plays(menu, 1) + " " + Plays(menu, 2) + " " + Plays(menu, 3) + (menu.busy ? ", busy" : "")));
            Object.Destroy(menu.gameObject);
            yield return null;
        }

        // From page 6 to the last page 7 sequences 6 to 9 play (the menu has 7: the others are
        // skipped); next on page 7 keeps the page, is busy and plays them again.
        IEnumerable LastPage()
        {
            MainMenuScreen menu = NewMenu(7);
            menu.gameObject.SetActive(true);
            yield return null;
            yield return null;
            menu.currentPage = 6;
            menu.NextPage();
            yield return new WaitForSeconds(4.2f);
            int first = Plays(menu, 6);
            menu.NextPage();
            bool busy = menu.busy;
            yield return new WaitForSeconds(4.2f);
            Report("NextOnTheLastPageRunsItsRoutineAgain",
                   Expect(first == 1 && Plays(menu, 6) == 2 && busy && menu.currentPage == 7 && !menu.nextArrow.activeSelf && menu.previousArrow.activeSelf,
                          "plays " + first + " then " + Plays(menu, 6) + ", page " + menu.currentPage + (busy ? "" : ", not busy")));
            Object.Destroy(menu.gameObject);
            yield return null;
        }

        static string WriteBook(string name, int pages)
        {
            var texts = new string[pages];
            for (int i = 0; i < pages; ++i)
            {
                var picture = new Texture2D(4 + i, 3, TextureFormat.RGB24, false);
                texts[i] = JsonUtility.ToJson(new PageRecord { pageNumber = i, picture = Convert.ToBase64String(ImageConversion.EncodeToPNG(picture)) });
            }
            new BookRecord { pageCount = pages, pages = texts }.WriteFile(Path.Combine(BookController.BooksFolder(), name + BookController.BookExtension));
            return name;
        }

        static BookLibrarySlot NewSlot(Transform shelf)
        {
            GameObject slot = Ui("Slot", shelf);
            slot.AddComponent<CanvasRenderer>();
            slot.AddComponent<RawImage>();
            slot.AddComponent<Button>();
            Graphic<RawImage>(BookLibrarySlot.PreviewChildName, slot.transform);
            Graphic<ImageGraphic>(BookLibrarySlot.BadgeChildName, slot.transform);
            Graphic<ImageGraphic>(BookLibrarySlot.FrameChildName, slot.transform);
            return slot.AddComponent<BookLibrarySlot>();
        }

        // Shelves of slots under an inactive panel: `counts` slots per shelf, the shelves named
        // with the shelf text unless `active` says otherwise.
        static BookLibraryPanel NewLibrary(string name, int[] counts, bool[] active, List<BookLibrarySlot> made)
        {
            GameObject host = Ui(name, null);
            host.SetActive(false);
            BookLibraryPanel panel = host.AddComponent<BookLibraryPanel>();
            panel.container = Ui("Container", host.transform);
            Ui("Title", panel.container.transform);
            for (int s = 0; s < counts.Length; ++s)
            {
                GameObject shelf = Ui(BookLibraryPanel.ShelfText + s, panel.container.transform);
                shelf.SetActive(active[s]);
                Ui("Plank", shelf.transform);
                for (int i = 0; i < counts[s]; ++i)
                    made.Add(NewSlot(shelf.transform));
            }
            return panel;
        }

        static string Names(List<BookLibrarySlot> slots)
        {
            var names = new List<string>();
            foreach (BookLibrarySlot slot in slots)
                names.Add(slot.name.Replace(SharedAppState.BookNamePrefix, "#"));
            return string.Join(" ", names.ToArray());
        }

        static string PreviewNames(List<Texture2D> previews)
        {
            var names = new List<string>();
            foreach (Texture2D preview in previews)
                names.Add(preview.name.Substring(BookPreviews.TextureNamePrefix.Length));
            return string.Join(",", names.ToArray());
        }

        static void Flag(int number, bool saved)
        {
            PrefsStore.SetBool(SharedAppState.BookNamePrefix + number + BookController.FlagSuffix, saved);
        }

        // Books 1 to 4 saved (3, 10, 4 and 1 pages), no next entry: two active shelves of 3 and
        // 2 slots and an inactive one of 1; the slots take 1 to 5 in shelf and child order, the
        // ring is 5, 5 is the next number and stored, slot 5 framed red; the previews sample
        // 3 pages as 0,1,2 and 10 as 0,3,6,9.
        IEnumerable CheckLibrary()
        {
            PlayerPrefs.DeleteAll();
            var slots = new List<BookLibrarySlot>();
            BookLibraryPanel panel = NewLibrary("Library", new[] {3, 2, 1}, new[] {true, true, false}, slots);
            int[] pages = {3, 10, 4, 1};
            for (int i = 0; i < 4; ++i)
            {
                WriteBook(SharedAppState.BookNamePrefix + (i + 1), pages[i]);
                Flag(i + 1, true);
            }
            panel.gameObject.SetActive(true);
            yield return null;
            var active = slots.GetRange(0, 5);
            string previews = PreviewNames(active[0].previews) + " " + PreviewNames(active[1].previews) + " " + PreviewNames(active[2].previews) + " " +
                              PreviewNames(active[3].previews);
            Report("LibrarySlotsAreNumberedInShelfAndChildOrder",
                   First(Expect(Names(active) == "#1 #2 #3 #4 #5" && slots[5].name == "Slot", "names " + Names(slots)),
                         Expect(PlayerPrefs.GetInt(SharedAppState.MaxBooksKey, -1) == 5 && panel.slotCount == 5, "ring " + PlayerPrefs.GetInt(SharedAppState.MaxBooksKey, -1))));
            Report("WithBooksOneToFourSavedFiveIsNextAndStored",
                   First(Expect(PlayerPrefs.GetInt(SharedAppState.NextBookKey, -1) == 5 && panel.nextBookNumber == 5, "next " + PlayerPrefs.GetInt(SharedAppState.NextBookKey, -1)),
                         Expect(active[4].isNext && !active[3].isNext && active[4].frameImage.color == Color.red && active[3].frameImage.color == Color.white &&
                                    active[4].button.interactable && active[4].coverView.color.a == 0,
                                "slot 5 is not marked as the next")));
            Report("LibraryPreviewsSampleAThirdOfLongBooks",
                   Expect(previews == "0,1,2 0,3,6,9 0,1,2,3 0" && active[1].previews[0].width == 4,
                          "previews " + previews));
            m_Library = panel;
            m_LibrarySlots = active;
        }

        BookLibraryPanel m_Library;
        List<BookLibrarySlot> m_LibrarySlots;

        // Every slot's book saved and no next entry: nothing is stored and the number is the count.
        IEnumerable CheckFullLibrary()
        {
            Object.Destroy(m_Library.gameObject);
            PlayerPrefs.DeleteAll();
            for (int i = 1; i <= 5; ++i)
                Flag(i, true);
            var slots = new List<BookLibrarySlot>();
            BookLibraryPanel panel = NewLibrary("FullLibrary", new[] {5}, new[] {true}, slots);
            WriteBook(SharedAppState.BookNamePrefix + 5, 2);
            panel.gameObject.SetActive(true);
            yield return null;
            Report("AFullLibraryStoresNoNextNumber",
                   Expect(!PlayerPrefs.HasKey(SharedAppState.NextBookKey) && panel.nextBookNumber == 5 && BookLibraryPanel.Instance == panel,
                          "next " + panel.nextBookNumber + (PlayerPrefs.HasKey(SharedAppState.NextBookKey) ? ", stored" : "")));
            m_Library = panel;
            m_LibrarySlots = slots;
        }

        // A slot holding a saved book that is also the next slot stores the new-book marker and
        // its name and starts one load (the slot goes before that load would run).
        IEnumerable SlotOpening()
        {
            BookLibrarySlot slot = m_LibrarySlots[0];
            slot.isNext = true;
            slot.OpenSlot();
            Report("ASavedSlotThatIsNextStartsOneLoad",
                   Expect(slot.loadsStarted == 1 && PlayerPrefs.GetString(SharedAppState.BookSourceKey, "") == SharedAppState.NewBookMarker &&
                              PlayerPrefs.GetString(SharedAppState.CurrentBookKey, "") == slot.name,
                          slot.loadsStarted + " loads, source " + PlayerPrefs.GetString(SharedAppState.BookSourceKey, "")));
            Object.Destroy(m_Library.gameObject);
            yield return null;
            yield return null;
        }

        // The shipped samples of 5, 6 and 12 pages preview 0-4, 0-5 and 0,3,6,9.
        IEnumerable Samples()
        {
            var buttons = new List<SampleBookButton>();
            foreach (string path in new[] {"Samples/Sample5", "Samples/Sample6", "Samples/Sample12"})
            {
                GameObject made = Ui(path, null);
                made.AddComponent<CanvasRenderer>();
                made.AddComponent<RawImage>();
                made.AddComponent<Button>();
                buttons.Add(made.AddComponent<SampleBookButton>());
            }
            yield return null;
            string shown = PreviewNames(buttons[0].previews) + " " + PreviewNames(buttons[1].previews) + " " + PreviewNames(buttons[2].previews);
            Report("SamplePreviewsSampleAQuarterOfLongBooks", Expect(shown == "0,1,2,3,4 0,1,2,3,4,5 0,3,6,9", "previews " + shown));
            yield return new WaitForSeconds(0.2f);
            Report("APreviewCycleShowsTheNextPictureAfterItsTime",
                   Expect(buttons[2].previewView.texture == buttons[2].previews[1], "shown " + (buttons[2].previewView.texture != null ? buttons[2].previewView.texture.name : "none")));
            IEnumerator emptyCycle = BookPreviews.Cycle(new List<Texture2D>(), buttons[0].previewView, () => true);
            Report("AnEmptyPreviewListEndsTheCycle", Expect(!emptyCycle.MoveNext(), "the cycle waits on no previews"));
            foreach (SampleBookButton button in buttons)
                Object.Destroy(button.gameObject);
            yield return null;
        }

        void CheckMailTexts()
        {
            string body = FeedbackMailer.FeedbackBody("P", "", "S");
            Report("AnEmptyModelLeavesTheSecondAndThirdPiecesAdjacent",
                   Expect(body == FeedbackMailer.BodyPiece1 + "P" + FeedbackMailer.BodyPiece2 + FeedbackMailer.BodyPiece3 + "S" + FeedbackMailer.BodyPiece4, body));
        }

        TouchChallenge m_Challenge;
        int m_Successes;

        static string Outbox()
        {
            return Path.Combine(Path.GetDirectoryName(Application.persistentDataPath.TrimEnd('/')), "Outbox");
        }

        static int Mails()
        {
            return Directory.Exists(Outbox()) ? Directory.GetFiles(Outbox(), "*.eml").Length : 0;
        }

        void ShowDown()
        {
            ChallengeFixture.ShowDown(m_Challenge);
        }

        // The host script swipes with two fingers up (wrong way) at 30 s, down with one finger at
        // 31 s, down with three at 32 s, down 700 pixels at 33 s (enough against the height, not
        // the width), down 1000 pixels at 34 s, and down 1000 pixels again at 36 s after the
        // challenge was shown and stopped; the engine's clock starts about two seconds after the
        // script's.
        IEnumerable Challenge()
        {
            GameObject host;
            m_Challenge = ChallengeFixture.Build(out host);
            FeedbackMailer mailer = host.AddComponent<FeedbackMailer>();
            host.SetActive(true);
            while (Time.time < 27.5f)
                yield return null;
            mailer.RequestFeedback();
            ShowDown();
            GameObject down = m_Challenge.game.hintTable[m_Challenge.game.shownHint];
            while (Time.time < 31.8f)
            {
                if (Mails() > 0)
                {
                    Note("mail early at " + Time.time + " screen " + Screen.width + " x " + Screen.height + " swipe " + Text(m_Challenge.game.swipeStart) + " " +
                         Text(m_Challenge.game.swipeEnd));
                    break;
                }
                yield return null;
            }
            while (Time.time < 31.8f)
                yield return null;
            Report("NoMailOpensBeforeTheChallengeIsPassed",
                   Expect(Mails() == 0 && down.activeSelf && m_Challenge.game.swipeEnabled, Mails() + " mails, hint " + down.activeSelf));
            while (Time.time < 33.0f)
                yield return null;
            Report("ATwoFingerSwipeFarEnoughDownOpensTheFeedbackMail", Expect(Mails() == 1 && !down.activeSelf && !m_Challenge.game.swipeEnabled, Mails() + " mails"));
            m_Challenge.successCallback = () => m_Successes += 1;
            m_Challenge.ShowChallenge();
            ShowDown();
            m_Challenge.StopChallenge();
            while (Time.time < 35.5f)
                yield return null;
            Report("AStoppedChallengeHidesItsHintsAndRunsNothing",
                   Expect(m_Successes == 0 && Mails() == 1 && !down.activeSelf && m_Challenge.successCallback == null, m_Successes + " successes, " + Mails() + " mails"));
            mailer.SendFile("");
            yield return new WaitForSeconds(1.0f);
            mailer.SendFile("with " + FeedbackMailer.FeedbackMarker + " inside");
            yield return new WaitForSeconds(1.0f);
            Note("mails " + Mails());
            Object.Destroy(host);
        }

        // A scene asked for while the panel moves is refused; one asked for after it stopped
        // stores the new-book marker, shows the overlay and opens the scene.
        IEnumerable SceneRequests()
        {
            PlayerPrefs.DeleteAll();
            MainMenuScreen menu = NewMenu(3);
            menu.gameObject.SetActive(true);
            yield return new WaitForSeconds(0.3f);
            menu.currentPage = 2;
            yield return null;
            menu.OpenScene("Landing");
            bool refused = menu.moving && !PlayerPrefs.HasKey(SharedAppState.BookSourceKey) && !menu.loadingOverlay.activeSelf;
            while (menu.moving)
                yield return null;
            yield return new WaitForSeconds(0.2f);
            menu.OpenScene("Landing");
            Report("ASceneAskedForWhileMovingIsRefused", Expect(refused, "the request while moving was taken"));
            Report("OpeningASceneStoresTheNewBookMarkerFirst",
                   Expect(PlayerPrefs.GetString(SharedAppState.BookSourceKey, "") == SharedAppState.NewBookMarker && menu.loadingOverlay.activeSelf,
                          "source " + PlayerPrefs.GetString(SharedAppState.BookSourceKey, "")));
        }
    }

    // The scene the menu opens: notes what the editor would open.
    public class LandingProbe : MonoBehaviour
    {
        void Start()
        {
            Note("landed " + PlayerPrefs.GetString(SharedAppState.BookSourceKey, "none"));
        }
    }
}
