using System;

namespace PictureBook
{
    // A stored book: its page count and, per page in order, the JSON text of its page record.
    [Serializable]
    public class BookRecord
    {
        public int pageCount;
        public string[] pages;
    }

    // A stored page: the slot's mark when saved and its picture as Base64 PNG text.
    [Serializable]
    public class PageRecord
    {
        public int pageNumber;
        public string picture;
    }
}
