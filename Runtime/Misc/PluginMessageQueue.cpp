#include "Runtime/Misc/PluginMessageQueue.h"

#include <cstring>
#include <utility>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMessages.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"

PluginMessageText::PluginMessageText(const char* text, int32_t length)
{
    if (text == nullptr || length <= 0)
        return;
    m_Length = length;
    m_Chars = new char[size_t(length) + 1];
    memcpy(m_Chars, text, size_t(length));
    m_Chars[length] = '\0';
}

PluginMessageText& PluginMessageText::operator=(const PluginMessageText& other)
{
    if (this != &other)
    {
        PluginMessageText copy(other);
        std::swap(m_Length, copy.m_Length);
        std::swap(m_Chars, copy.m_Chars);
    }
    return *this;
}

PluginMessageArgument::PluginMessageArgument(const PluginMessageArgument& other)
    : m_Type(other.m_Type)
    , m_Int(other.m_Int)
    , m_Float(other.m_Float)
    , m_Text(other.m_Text)
{
    if (other.m_ElementCount <= 0)
        return;
    m_Elements = new PluginMessageArgument[size_t(other.m_ElementCount)];
    m_ElementCount = other.m_ElementCount;
    for (int32_t i = 0; i < m_ElementCount; ++i)
        m_Elements[i] = other.m_Elements[i];
}

PluginMessageArgument& PluginMessageArgument::operator=(const PluginMessageArgument& other)
{
    if (this != &other)
    {
        PluginMessageArgument copy(other);
        std::swap(m_Type, copy.m_Type);
        std::swap(m_Int, copy.m_Int);
        std::swap(m_Float, copy.m_Float);
        std::swap(m_Text, copy.m_Text);
        std::swap(m_ElementCount, copy.m_ElementCount);
        std::swap(m_Elements, copy.m_Elements);
    }
    return *this;
}

void PluginMessageArgument::SetArray(int32_t count)
{
    delete[] m_Elements;
    m_Elements = nullptr;
    m_ElementCount = 0;
    m_Type = kArray;
    if (count <= 0)
        return;
    m_Elements = new PluginMessageArgument[size_t(count)];
    m_ElementCount = count;
}

void PluginMessageQueue::Queue(const PluginMessage& message)
{
    MutexAutoLock lock(m_Mutex);
    m_Messages.push_back(message);
}

namespace
{
// Arrays nested deeper than this arrive as null.
constexpr int32_t kMaxArgumentDepth = 10;
int32_t s_ArgumentDepth = 0;

// The active game object named by the path: "/" separates child names, a leading "/" makes the
// first name that of a root. An empty path finds nothing.
GameObject* FindActiveGameObjectWithPath(const char* path)
{
    const bool rootsOnly = *path == '/';
    const char* first = rootsOnly ? path + 1 : path;
    const char* separator = strchr(first, '/');
    const size_t firstLength = separator != nullptr ? size_t(separator - first) : strlen(first);
    if (firstLength == 0)
        return nullptr;
    for (List<GameObject>* list : {GetActiveTaggedGameObjects(), GetActiveUntaggedGameObjects()})
    {
        if (list == nullptr)
            continue;
        for (ListNode<GameObject>* node = list->first(); node != nullptr; node = list->next(node))
        {
            GameObject& candidate = *node->GetOwner();
            const char* name = candidate.GetName();
            if (strlen(name) != firstLength || strncmp(name, first, firstLength) != 0 || !candidate.IsActive())
                continue;
            Transform* transform = candidate.QueryTransform();
            if (rootsOnly && (transform == nullptr || transform->GetParent() != nullptr))
                continue;
            if (separator == nullptr)
                return &candidate;
            if (transform == nullptr)
                continue;
            Transform* found = transform->FindRelativeTransformWithPath(separator + 1, true);
            // Only the first level is looked up among active children; an active object has active parents.
            if (found != nullptr && found->GetGameObject() != nullptr && found->GetGameObject()->IsActive())
                return found->GetGameObject();
        }
    }
    return nullptr;
}

// The argument as a managed value; false when one of its arrays cannot be made (reported once).
bool ConvertArgument(const PluginMessageArgument& argument, ScriptingObjectPtr& value)
{
    value = nullptr;
    const CommonScriptingClasses& classes = GetCommonScriptingClasses();
    // Without a scripting runtime there is nothing to make (and no script to receive it).
    if (s_ArgumentDepth >= kMaxArgumentDepth || classes.systemObject == nullptr)
        return true;
    bool made = true;
    ++s_ArgumentDepth;
    switch (argument.m_Type)
    {
        case PluginMessageArgument::kInt: value = ScriptingValueBox(classes.int32, &argument.m_Int); break;
        case PluginMessageArgument::kFloat: value = ScriptingValueBox(classes.single, &argument.m_Float); break;
        case PluginMessageArgument::kString:
            value = reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNewWithLength(argument.m_Text.c_str(), size_t(argument.m_Text.m_Length)));
            break;
        case PluginMessageArgument::kArray:
        {
            ScriptingArrayPtr array = NewArrayOrReportOnce("SendMessage", classes.systemObject, sizeof(ScriptingObjectPtr), argument.m_ElementCount);
            made = array != nullptr;
            for (int32_t i = 0; made && i < argument.m_ElementCount; ++i)
            {
                ScriptingObjectPtr element = nullptr;
                made = ConvertArgument(argument.m_Elements[i], element);
                ScriptingArraySetObjectElement(array, i, element);
            }
            value = made ? reinterpret_cast<ScriptingObjectPtr>(array) : nullptr;
            break;
        }
        default: break;
    }
    --s_ArgumentDepth;
    return made;
}

void DeliverPluginMessage(const PluginMessage& message)
{
    GameObject* gameObject = FindActiveGameObjectWithPath(message.m_ObjectName.c_str());
    if (gameObject == nullptr)
    {
        PrintConsoleMessage("SendMessage: object %s not found!\n", message.m_ObjectName.c_str());
        return;
    }
    // A message whose argument cannot be made is dropped: no receiver waits for its failure.
    ScriptingObjectPtr argument = nullptr;
    if (!ConvertArgument(message.m_Argument, argument))
        return;
    if (!Scripting::SendScriptingMessage(*gameObject, message.m_MethodName.c_str(), argument))
        PrintConsoleMessage(
            "SendMessage: object %s does not have receiver for function %s!\n", message.m_ObjectName.c_str(), message.m_MethodName.c_str());
}
}

PluginMessageQueue& GetPluginMessageQueue()
{
    // Created once and kept for the process: plug-in threads may still queue at shutdown.
    static PluginMessageQueue* const queue = new PluginMessageQueue;
    return *queue;
}

void QueuePluginMessage(const char* objectName, const char* methodName, const char* message)
{
    PluginMessage entry;
    entry.m_ObjectName = PluginMessageText(objectName, objectName != nullptr ? int32_t(strlen(objectName)) : 0);
    entry.m_MethodName = PluginMessageText(methodName, methodName != nullptr ? int32_t(strlen(methodName)) : 0);
    entry.m_Argument.m_Type = PluginMessageArgument::kString;
    entry.m_Argument.m_Int = -1;
    entry.m_Argument.m_Float = -1.0f;
    entry.m_Argument.m_Text = PluginMessageText(message, message != nullptr ? int32_t(strlen(message)) : 0);
    GetPluginMessageQueue().Queue(entry);
}

void DeliverPluginMessages(PluginMessageQueue& queue)
{
    // The lock is held only to take the pending messages: scripts run unlocked, so a plug-in
    // thread that queues while a script waits for it cannot deadlock. Messages queued meanwhile
    // are taken in the next round of the same pass.
    std::vector<PluginMessage> pending;
    for (;;)
    {
        {
            MutexAutoLock lock(queue.m_Mutex);
            pending.swap(queue.m_Messages);
        }
        if (pending.empty())
            return;
        for (const PluginMessage& message : pending)
            DeliverPluginMessage(message);
        pending.clear();
    }
}
