#pragma once
// The free lists of the temporary pools: each bucket is a circular list of entries that names its
// newest entry (whose previous is the oldest); entries carry previous/next links and the frame
// stamp of their release.
#include <cstdint>

template<typename Entry>
void InsertNewestEntry(Entry*& newest, Entry* entry)
{
    if (newest == nullptr)
        entry->previous = entry->next = entry;
    else
    {
        entry->next = newest;
        entry->previous = newest->previous;
        newest->previous->next = entry;
        newest->previous = entry;
    }
    newest = entry;
}

template<typename Entry>
void UnlinkEntry(Entry* entry)
{
    entry->previous->next = entry->next;
    entry->next->previous = entry->previous;
    entry->previous = entry->next = entry;
}

// Destroys the bucket's entries older than maxAge, oldest first; false when none is left.
template<typename Entry, typename Destroy>
bool CollectAgedBucket(Entry*& newest, int32_t frameCounter, int32_t maxAge, Destroy&& destroy)
{
    while (newest != nullptr)
    {
        Entry* oldest = newest->previous;
        const int32_t age = frameCounter - oldest->frameStamp;
        if (age >= 0 && age <= maxAge)
            break;
        if (oldest == newest)
            newest = nullptr;
        else
            UnlinkEntry(oldest);
        destroy(oldest);
    }
    return newest != nullptr;
}

// Collects every bucket of the map; emptied buckets go.
template<typename Map, typename Destroy>
void CollectAgedEntries(Map& map, int32_t frameCounter, int32_t maxAge, Destroy&& destroy)
{
    for (auto it = map.begin(); it != map.end();)
    {
        if (CollectAgedBucket(it->second, frameCounter, maxAge, destroy))
            ++it;
        else
            it = map.erase(it);
    }
}
