using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using VuzadEngine;
using VuzadEngine.UI;

namespace PictureBook
{
    // The library screen's panel: finds the slots on its shelves, numbers and names them after
    // their books, has each read whether its book exists, stores how many there are (the size of
    // the ring of book numbers) and works out the number the next new book takes.
    public class BookLibraryPanel : MonoBehaviour
    {
        public const string ShelfText = "Shelf";
        public const string LibraryShownKey = "PictureBook.LibraryShown";
        public const string NextNumberText = "The next new book takes the number ";
        public const string OneMoreBookText = "1 more book is on the shelf.";
        public const string MoreBooksText = " more books are on the shelf.";

        public static BookLibraryPanel Instance;

        public GameObject container;
        // Says how many kept books no slot shows.
        public Text moreBooksText;
        [System.NonSerialized] public List<GameObject> shelves = new List<GameObject>();
        [System.NonSerialized] public List<ISequenceItem> slots = new List<ISequenceItem>();
        public int slotCount;
        public int nextBookNumber;
        public bool started;

        void Awake()
        {
            Instance = GetComponent<BookLibraryPanel>();
        }

        // The wiring: the scan, then the next number, then each slot marks itself and loads its
        // previews. Both routines do their work before their first wait, so each step sees the
        // one before it.
        void Start()
        {
            Rescan();
            FindNextNumber();
            foreach (ISequenceItem item in slots)
            {
                BookLibrarySlot slot = item as BookLibrarySlot;
                if (slot == null)
                    continue;
                slot.MarkNextSlot();
                slot.LoadPreviews();
            }
            ShowBooksBeyondSlots();
        }

        // The kept books that no slot shows (book 0, and those numbered above the slots), told
        // in words; nothing when every kept book has its slot.
        public void ShowBooksBeyondSlots()
        {
            if (moreBooksText == null)
                return;
            int beyond = 0;
            int limit = Math.Max(BookController.BookLimit(), slotCount);
            for (int number = 0; number <= limit; ++number)
                if ((number == 0 || number > slotCount) && PlayerPrefs.GetInt(BookController.BookName(number) + BookController.FlagSuffix, 0) == 1)
                    ++beyond;
            moreBooksText.text = beyond == 0 ? "" : beyond == 1 ? OneMoreBookText : beyond.ToString(CultureInfo.InvariantCulture) + MoreBooksText;
        }

        void OnDestroy()
        {
            if (Instance == this)
                Instance = null;
        }

        public void Rescan()
        {
            StopAllCoroutines();
            StartCoroutine(ScanRoutine());
        }

        public void FindNextNumber()
        {
            if (started)
                return;
            StartCoroutine(NextNumberRoutine());
            started = true;
        }

        IEnumerator ScanRoutine()
        {
            foreach (Transform child in container.transform)
                if (child.name.Contains(ShelfText) && child.gameObject.activeSelf)
                    shelves.Add(child.gameObject);
            foreach (GameObject shelf in shelves)
            {
                foreach (Transform child in shelf.transform)
                {
                    ISequenceItem item = child.GetComponent(typeof(ISequenceItem)) as ISequenceItem;
                    if (item == null)
                        continue;
                    slotCount += 1;
                    child.gameObject.name = SharedAppState.BookNamePrefix + slotCount.ToString(CultureInfo.InvariantCulture);
                    slots.Add(item);
                    item.Refresh();
                }
            }
            PlayerPrefs.SetInt(SharedAppState.MaxBooksKey, slotCount);
            PrefsStore.SetBool(LibraryShownKey, true);
            yield return null;
        }

        IEnumerator NextNumberRoutine()
        {
            if (PlayerPrefs.HasKey(SharedAppState.NextBookKey))
            {
                nextBookNumber = PlayerPrefs.GetInt(SharedAppState.NextBookKey);
            }
            else
            {
                nextBookNumber = 0;
                foreach (ISequenceItem slot in slots)
                {
                    nextBookNumber += 1;
                    if (!slot.IsAvailable())
                    {
                        PlayerPrefs.SetInt(SharedAppState.NextBookKey, nextBookNumber);
                        Debug.Log(NextNumberText + nextBookNumber);
                        break;
                    }
                }
            }
            yield return null;
        }
    }
}
