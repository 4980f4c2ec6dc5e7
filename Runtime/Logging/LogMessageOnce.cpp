/*
 * Filters repeated messages through a locked set of keys and passes the first of each on to
 * LogEntry. Insert does the test and the recording under one lock, so of several threads bringing
 * the same key one gets through.
 */
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<LogMessageOnceSet> s_LogMessages(kMemUtility, 16, "Log System", "LogMessages", true, 0);
}

LogMessageOnceSet::LogMessageOnceSet(MemLabelId label)
    : m_Label(label)
{
}

bool LogMessageOnceSet::KeyLess::operator()(const Key& a, const Key& b) const
{
    // Integers are compared first, so the text is compared only when both of them match.
    if (a.instanceID != b.instanceID)
        return a.instanceID < b.instanceID;
    if (a.mode != b.mode)
        return a.mode < b.mode;
    return a.text < b.text;
}

bool LogMessageOnceSet::Insert(const char* text, int32_t mode, int32_t instanceID)
{
    // Built before locking, which keeps the string construction outside the mutex.
    Key key{core::string(text, m_Label), mode, instanceID};
    MutexAutoLock lock(m_Mutex);
    return m_Messages.insert(std::move(key)).second;
}

void LogMessageOnceSet::Clear()
{
    MutexAutoLock lock(m_Mutex);
    m_Messages.clear();
}

size_t LogMessageOnceSet::Size()
{
    MutexAutoLock lock(m_Mutex);
    return m_Messages.size();
}

void LogMessageOnce(const char* text, int32_t mode, int32_t instanceID)
{
    // Insert has released its lock by the time LogEntry runs, so a listener may call this function
    // again.
    if (LogMessageOnceSet* messages = s_LogMessages.GetIfCreated())
    {
        if (!messages->Insert(text, mode, instanceID))
            return;
    }
    LogEntryData entry;
    entry.message = text;
    entry.file = "";
    entry.line = 0;
    entry.column = -1;
    entry.mode = mode;
    entry.instanceID = instanceID;
    entry.notifyListeners = true;
    LogEntry(entry);
}

void ClearLogMessagesOnce()
{
    if (LogMessageOnceSet* messages = s_LogMessages.GetIfCreated())
        messages->Clear();
}
