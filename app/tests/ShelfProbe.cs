using System;
using Object = VuzadEngine.Object;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using VuzadEngine;
using VuzadEngine.SceneManagement;
using VuzadEngine.UI;
using VuzadEngine.Video;
using PictureBook;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // The book shelf on shelves the probe builds: the saved items' order and places, the hidden
    // item, the ring size, the character's hint on the first two starts, a cover that cannot be
    // read, the buttons when the build fails, the first shelf and video player that win (also
    // across a scene change), the character's shelf bubble, state and caption, and a saved item
    // that opens the editor.
    public class ShelfProbe : MonoBehaviour
    {
        const string SampleBook = "Samples/TwoPages";
        Sprite m_Placeholder;
        AnimatedCharacterSwitcher m_Switcher;
        GameObject m_Backdrop;

        static GameObject Ui(string name, Transform parent)
        {
            GameObject made = new GameObject(name, typeof(RectTransform));
            if (parent != null)
                made.transform.SetParent(parent, false);
            return made;
        }

        static Button NewButton(string name, Transform parent)
        {
            GameObject made = Ui(name, parent);
            made.AddComponent<CanvasRenderer>();
            made.AddComponent<ImageGraphic>();
            return made.AddComponent<Button>();
        }

        // A shelf, inactive until the caller activates it: content with the five fixed items, the
        // saved-item template, cover image and buttons.
        BookShelf NewShelf(string name, bool withTemplate)
        {
            GameObject host = Ui(name, null);
            host.SetActive(false);
            BookShelf shelf = host.AddComponent<BookShelf>();
            shelf.content = Ui("Content", host.transform).transform;
            for (int i = 0; i < BookShelf.FixedTrailingItems; ++i)
                Ui("Fixed" + i, shelf.content);
            if (withTemplate)
            {
                Button templateButton = NewButton("Template", host.transform);
                templateButton.gameObject.SetActive(false);
                SavedBookShelfItem template = templateButton.gameObject.AddComponent<SavedBookShelfItem>();
                template.button = templateButton;
                template.coverImage = templateButton.GetComponent<ImageGraphic>();
                template.coverImage.sprite = m_Placeholder;
                shelf.savedItemTemplate = template;
            }
            shelf.coverImage = Ui("Cover", host.transform).AddComponent<ImageGraphic>();
            shelf.firstButton = NewButton("First", host.transform);
            shelf.secondButton = NewButton("Second", host.transform);
            shelf.shownObject = Ui("Shown", host.transform);
            shelf.tweenTarget = Ui("Target", host.transform);
            return shelf;
        }

        static string WriteBook(int number)
        {
            Texture2D picture = new Texture2D(4, 4, TextureFormat.RGB24, false);
            string page = JsonUtility.ToJson(new PageRecord { pageNumber = 0, picture = Convert.ToBase64String(ImageConversion.EncodeToPNG(picture)) });
            BookRecord book = new BookRecord { pageCount = 1, pages = new string[] {page} };
            string name = SharedAppState.BookNamePrefix + number;
            book.WriteFile(Path.Combine(BookController.BooksFolder(), name + BookController.BookExtension));
            return name;
        }

        static void Flag(int number)
        {
            PlayerPrefs.SetInt(SharedAppState.BookNamePrefix + number + BookController.FlagSuffix, 1);
        }

        void Awake()
        {
            Object.DontDestroyOnLoad(gameObject);
        }

        IEnumerator Start()
        {
            PlayerPrefs.DeleteAll();
            m_Placeholder = Sprite.Create(new Texture2D(2, 2), new Rect(0, 0, 2, 2), new Vector2(0.5f, 0.5f));
            MakeHelpers();
            yield return null;

            // Start 1: next 4, books 0, 1 and 3 flagged (book 2 is not), book 1's file unreadable.
            PlayerPrefs.SetInt(SharedAppState.NextBookKey, 4);
            PlayerPrefs.SetInt(SharedAppState.MaxBooksKey, 7);
            WriteBook(0);
            WriteBook(2);
            WriteBook(3);
            File.WriteAllText(Path.Combine(BookController.BooksFolder(), SharedAppState.BookNamePrefix + "1" + BookController.BookExtension), "{ not a book");
            Flag(0);
            Flag(1);
            Flag(3);
            BookShelf first = NewShelf("Shelf1", true);
            first.gameObject.SetActive(true);
            yield return null;
            CheckSavedItems(first);
            foreach (object step in CheckHint("1", true))
                yield return step;
            CheckShelfCharacter();

            // Start 2: next 0, as after a ring that came round: every flagged book stays on the
            // shelf, newest first from the highest number; the first shelf's scene has gone
            // (destroyed), so the new shelf is the instance.
            Object.Destroy(first.gameObject);
            yield return null;
            PlayerPrefs.SetInt(SharedAppState.NextBookKey, 0);
            PlayerPrefs.SetInt(SharedAppState.MaxBooksKey, 0);
            BookShelf second = NewShelf("Shelf2", true);
            second.gameObject.SetActive(true);
            yield return null;
            Report("BooksAtOrAboveTheNextNumberStayOnTheShelf",
                   Expect(ContentNames(second) == "3 1 0 Fixed0 Fixed1 Fixed2 Fixed3 Fixed4", "the content holds " + ContentNames(second)));
            foreach (object step in CheckHint("2", true))
                yield return step;

            // Start 3: next 2 with no flagged book (decided: the hidden item); a later shelf does
            // not replace the live instance; no hint any more.
            foreach (string number in new[] { "0", "1", "3" })
                PlayerPrefs.SetInt(SharedAppState.BookNamePrefix + number + BookController.FlagSuffix, 0);
            PlayerPrefs.SetInt(SharedAppState.NextBookKey, 2);
            BookShelf third = NewShelf("Shelf3", true);
            third.gameObject.SetActive(true);
            yield return null;
            CheckHiddenItem(third, "ANextNumberWithNoFlaggedBookGivesTheHiddenItem");
            Report("AShelfStartingLaterLeavesTheFirstLiveOne", Expect(BookShelf.Instance == second, "the instance is " + BookShelf.Instance));
            foreach (object step in CheckHint("3", false))
                yield return step;
            Object.Destroy(second.gameObject);
            Object.Destroy(third.gameObject);
            yield return null;

            // Start 4: the build fails (no template) after the buttons have their listeners.
            Flag(0);
            PlayerPrefs.SetInt(SharedAppState.NextBookKey, 1);
            BookShelf broken = NewShelf("Shelf4", false);
            broken.gameObject.SetActive(true);
            yield return null;
            m_Backdrop.SetActive(false);
            broken.secondButton.onClick.Invoke();
            Report("TheButtonsWorkWhenTheShelfCannotBeBuilt", Expect(m_Backdrop.activeSelf, "the second button did not start the video player"));
            Object.Destroy(broken.gameObject);
            yield return null;

            // Start 5: a saved item opens the editor.
            PlayerPrefs.SetInt(SharedAppState.NextBookKey, 1);
            BookShelf opening = NewShelf("Shelf5", true);
            opening.gameObject.SetActive(true);
            yield return null;
            opening.content.localPosition = new Vector3(-120, 0, 0);
            SavedBookShelfItem item = opening.lastItem;
            item.button.onClick.Invoke();
            MenuTweenDirector director = MenuTweenDirector.Instance;
            string stored = First(Expect(PlayerPrefs.GetString(SharedAppState.BookSourceKey) == SharedAppState.SavedBookMarker, "the source is " +
                                                                                                                                 PlayerPrefs.GetString(SharedAppState.BookSourceKey)),
                                  Expect(PlayerPrefs.GetString(SharedAppState.CurrentBookKey) == SharedAppState.BookNamePrefix + "0", "the book is " +
                                                                                                                                  PlayerPrefs.GetString(SharedAppState.CurrentBookKey)),
                                  Expect(Same(director.storedPoint, item.button.transform.position) && director.contentX == -120f,
                                         "the director keeps " + Text(director.storedPoint) + " and x " + Text(director.contentX)));
            yield return null;
            yield return null;
            Report("ASavedItemStoresItsBookAndOpensTheEditor",
                   First(stored, Expect(SceneManager.GetActiveScene().name == AppScenes.Editor, "the scene is " + SceneManager.GetActiveScene().name)));

            // The shelf and the video player of the scene that has gone read as none; new ones in
            // the editor's scene take their places. Without a shelf the caption keeps its text.
            bool shelfGone = BookShelf.Instance == null && !ReferenceEquals(BookShelf.Instance, null);
            bool videoGone = VideoClipPlayer.Instance == null && !ReferenceEquals(VideoClipPlayer.Instance, null);
            GameObject videoHost = Ui("VideoAfterLoad", null);
            videoHost.SetActive(false);
            VideoClipPlayer laterVideo = videoHost.AddComponent<VideoClipPlayer>();
            videoHost.SetActive(true);
            m_Switcher.caption.text = "before";
            m_Switcher.ShowCaption();
            Report("WithoutAShelfTheCaptionKeepsItsText",
                   Expect(m_Switcher.caption.text == "before" && m_Switcher.bubbleImage.gameObject.activeSelf, "the caption is " + m_Switcher.caption.text));

            // Back from the editor, in the editor's scene: the shelf restores the scroll position
            // and shows the page the editor showed last (the fourth capture slot) as its cover;
            // then the new-book button.
            PageSnapshotCapture.Instance.KeepLastPage(new Texture2D(4, 4));
            SharedAppState.ReturnFromEditor = true;
            MenuTweenDirector.Instance.contentX = -300f;
            BookShelf back = NewShelf("Shelf6", true);
            back.gameObject.SetActive(true);
            yield return null;
            Report("AShelfAndAVideoPlayerFromAnEarlierSceneNeverBlockNewOnes",
                   First(Expect(shelfGone && videoGone, "the earlier scene's shelf or video player is still live"),
                         Expect(BookShelf.Instance == back, "the shelf instance is " + BookShelf.Instance),
                         Expect(VideoClipPlayer.Instance == laterVideo, "the video player instance is " + VideoClipPlayer.Instance)));
            Sprite cover = back.coverImage.sprite;
            Report("BackFromTheEditorTheShelfShowsTheCaptureAtTheStoredX",
                   First(Expect(!SharedAppState.ReturnFromEditor, "the return flag stays set"),
                         Expect(cover != null && cover.texture == PageSnapshotCapture.Instance.fourthSlot, "the cover is not the editor's last page"),
                         Expect(Same(back.content.localPosition, new Vector3(-300f, 0, 0)), "the content is at " + Text(back.content.localPosition))));
            // A sample item named by its resource's path shows the sample's first page and stores
            // its marker and path.
            Button sample = NewButton(SampleBook, back.content);
            sample.gameObject.SetActive(false);
            SampleBookShelfItem sampleItem = sample.gameObject.AddComponent<SampleBookShelfItem>();
            sampleItem.button = sample;
            sampleItem.coverImage = sample.GetComponent<ImageGraphic>();
            sampleItem.coverImage.sprite = m_Placeholder;
            sample.gameObject.SetActive(true);
            yield return null;
            sample.onClick.Invoke();
            Sprite sampleCover = sampleItem.coverImage.sprite;
            Report("ASampleItemShowsItsFirstPageAndStoresItsMarkerAndPath",
                   First(Expect(sampleCover != null && sampleCover != m_Placeholder && sampleItem.bookText != null, "the sample's cover was not loaded"),
                         Expect(PlayerPrefs.GetString(SharedAppState.BookSourceKey) == SharedAppState.SampleBookMarker, "the source is " +
                                                                                                                      PlayerPrefs.GetString(SharedAppState.BookSourceKey)),
                         Expect(PlayerPrefs.GetString(SharedAppState.CurrentBookKey) == SampleBook, "the book is " + PlayerPrefs.GetString(SharedAppState.CurrentBookKey))));
            Button newBook = NewButton("NewBook", back.content);
            newBook.gameObject.SetActive(false);
            newBook.gameObject.AddComponent<NewBookButton>().button = newBook;
            newBook.gameObject.SetActive(true);
            back.content.localPosition = new Vector3(-40, 0, 0);
            newBook.onClick.Invoke();
            Report("TheNewBookButtonStoresItsMarkerAndWhereTheShelfWas",
                   First(Expect(PlayerPrefs.GetString(SharedAppState.BookSourceKey) == SharedAppState.NewBookMarker, "the source is " +
                                                                                                                   PlayerPrefs.GetString(SharedAppState.BookSourceKey)),
                         Expect(Same(MenuTweenDirector.Instance.storedPoint, newBook.transform.position) && MenuTweenDirector.Instance.contentX == -40f,
                                "the director keeps " + Text(MenuTweenDirector.Instance.storedPoint) + " and x " + Text(MenuTweenDirector.Instance.contentX))));
            Note("shelf done");
        }

        // The director, the capture and the character, kept across the editor's load, and a video
        // player with its video player and sound, which goes with the probe's first scene.
        void MakeHelpers()
        {
            GameObject app = new GameObject("App");
            Object.DontDestroyOnLoad(app);
            app.AddComponent<MenuTweenDirector>();
            app.AddComponent<PageSnapshotCapture>();
            GameObject host = new GameObject("CharacterHost");
            Object.DontDestroyOnLoad(host);
            host.SetActive(false);
            m_Switcher = host.AddComponent<AnimatedCharacterSwitcher>();
            m_Switcher.controllerA = new RecordedController();
            m_Switcher.controllerB = new RecordedController();
            m_Switcher.controllerC = new RecordedController();
            m_Switcher.defaultController = new RecordedController();
            GameObject character = Ui("Character", null);
            Object.DontDestroyOnLoad(character);
            character.SetActive(false);
            m_Switcher.characterObject = character;
            m_Switcher.characterImage = Ui("Picture", character.transform).AddComponent<ImageGraphic>();
            m_Switcher.bubbleImage = Ui("Bubble", character.transform).AddComponent<ImageGraphic>();
            m_Switcher.caption = Ui("Caption", m_Switcher.bubbleImage.transform).AddComponent<Text>();
            GameObject anchor = Ui("Anchor", null);
            Object.DontDestroyOnLoad(anchor);
            m_Switcher.anchor = anchor.transform;
            host.SetActive(true);
            m_Switcher.animator = new Animator();
            GameObject videoHost = Ui("Video", null);
            videoHost.SetActive(false);
            VideoClipPlayer video = videoHost.AddComponent<VideoClipPlayer>();
            m_Backdrop = Ui("Backdrop", null);
            video.backdrop = m_Backdrop;
            video.videoPanel = Ui("Panel", null);
            video.screen = Ui("Screen", null).AddComponent<RawImage>();
            video.player = videoHost.AddComponent<VideoPlayer>();
            video.sound = videoHost.AddComponent<AudioSource>();
            videoHost.SetActive(true);
        }

        // On the shelf the character's bubble is the shelf's own, it plays the shelf's state, and
        // its caption is the shelf's.
        void CheckShelfCharacter()
        {
            Sprite bubble = Resources.Load(AnimatedCharacterSwitcher.ShelfBubblePath, typeof(Sprite)) as Sprite;
            Report("OnTheShelfTheCharacterPointsWithTheShelfsBubble",
                   First(Expect(bubble != null && m_Switcher.bubbleImage.sprite == bubble, "the bubble is " + m_Switcher.bubbleImage.sprite),
                         Expect(m_Switcher.stateName == AnimatedCharacterSwitcher.ShelfState, "the state is " + m_Switcher.stateName)));
            m_Switcher.bubbleImage.gameObject.SetActive(false);
            m_Switcher.ShowCaption();
            Report("OnTheShelfTheCharacterShowsTheShelfsCaption",
                   Expect(m_Switcher.caption.text == AnimatedCharacterSwitcher.ShelfCaption && m_Switcher.bubbleImage.gameObject.activeSelf,
                          "the caption is " + m_Switcher.caption.text));
        }

        // The shelf content's children in order: a saved item by its book's number, any other by
        // its name.
        static string ContentNames(BookShelf shelf)
        {
            List<string> order = new List<string>();
            foreach (Transform child in shelf.content)
            {
                SavedBookShelfItem item = child.GetComponent<SavedBookShelfItem>();
                order.Add(item != null ? item.bookName.Substring(SharedAppState.BookNamePrefix.Length) : child.name);
            }
            return string.Join(" ", order.ToArray());
        }

        void CheckSavedItems(BookShelf shelf)
        {
            string names = ContentNames(shelf);
            SavedBookShelfItem last = shelf.lastItem;
            Report("SavedBooksComeNewestFirstFiveBeforeTheEnd",
                   First(Expect(names == "3 1 0 Fixed0 Fixed1 Fixed2 Fixed3 Fixed4", "the content holds " + names),
                         Expect(last != null && last.bookName == SharedAppState.BookNamePrefix + "0" && last.gameObject.activeSelf, "the last item is not book 0's"),
                         Expect(last != null && Same(MenuTweenDirector.Instance.storedPoint, last.transform.position), "the director's point is not the last item's")));
            Report("EveryShelfStartWritesTheRingSize", Expect(PlayerPrefs.GetInt(SharedAppState.MaxBooksKey) == 48, "the ring size is " + PlayerPrefs.GetInt(SharedAppState.MaxBooksKey)));
            Sprite book1 = shelf.content.GetChild(1).GetComponent<SavedBookShelfItem>().coverImage.sprite;
            Sprite book3 = shelf.content.GetChild(0).GetComponent<SavedBookShelfItem>().coverImage.sprite;
            Report("AnUnreadableBookKeepsThePlaceholderAndTheOthersLoad",
                   First(Expect(book1 == m_Placeholder, "book 1's cover was replaced"), Expect(book3 != null && book3 != m_Placeholder, "book 3 has no cover of its own")));
        }

        void CheckHiddenItem(BookShelf shelf, string check)
        {
            Transform added = shelf.content.GetChild(shelf.content.childCount - 1);
            SavedBookShelfItem hidden = added.GetComponent<SavedBookShelfItem>();
            Report(check, First(Expect(shelf.content.childCount == BookShelf.FixedTrailingItems + 1 && hidden != null && !added.gameObject.activeSelf,
                                       "the content has " + shelf.content.childCount + " children, the last " + added.name),
                                Expect(Same(MenuTweenDirector.Instance.storedPoint, added.position), "the director's point is not the hidden item's"),
                                Expect(PlayerPrefs.GetInt(SharedAppState.MaxBooksKey) == 48, "the ring size is " + PlayerPrefs.GetInt(SharedAppState.MaxBooksKey))));
        }

        // The character points a second after the start, or never.
        IEnumerable CheckHint(string start, bool expected)
        {
            m_Switcher.playing = false;
            float began = Time.time;
            while (Time.time - began < 1.2f)
                yield return null;
            Report("TheCharacterPointsOnStart" + start + (expected ? "" : "Not"),
                   Expect(m_Switcher.playing == expected, "the character " + (m_Switcher.playing ? "pointed" : "did not point")));
            m_Switcher.Hide();
        }
    }
}
