// The notification centre: an ordered observer list under a lock that is not held while blocks run.
#include "Platform/UIKit/Notification.h"
#include <memory>
#include <mutex>
#include <vector>

// Held by shared pointer, so a post in progress can keep an observer, and the block it is running,
// alive after the list has dropped it.
struct NotificationCenter::Observer
{
    NotificationObserverId id;
    std::string name;
    const void* object;
    std::function<void(const Notification&)> block;
    // Guarded by the state's mutex. It tells a post that already copied the observer not to call
    // it.
    bool removed = false;
};

struct NotificationCenter::State
{
    std::mutex mutex;
    std::vector<std::shared_ptr<Observer>> observers;
    NotificationObserverId nextId = 1;
};

NotificationCenter& NotificationCenter::Default()
{
    static NotificationCenter s_Default;
    return s_Default;
}

NotificationCenter::State& NotificationCenter::GetState()
{
    // One state for the process, whichever centre object asks for it.
    static State s_State;
    return s_State;
}

NotificationObserverId NotificationCenter::AddObserver(const std::string& name, const void* object, std::function<void(const Notification&)> block)
{
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Ids are handed out under the lock, counting up from 1, so 0 matches no observer.
    auto observer = std::make_shared<Observer>(Observer{state.nextId++, name, object, std::move(block)});
    state.observers.push_back(observer);
    return observer->id;
}

bool NotificationCenter::RemoveObserver(NotificationObserverId id)
{
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    for (auto it = state.observers.begin(); it != state.observers.end(); ++it)
    {
        if ((*it)->id == id)
        {
            (*it)->removed = true;
            state.observers.erase(it);
            return true;
        }
    }
    return false;
}

void NotificationCenter::Post(const std::string& name, const void* object, NotificationUserInfo userInfo)
{
    State& state = GetState();
    // The observers are chosen up front in list order, which is the order of adding. One added by
    // a block during this post is not among them and first hears the next post.
    std::vector<std::shared_ptr<Observer>> matching;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        for (const std::shared_ptr<Observer>& observer : state.observers)
            if ((observer->name.empty() || observer->name == name) && (observer->object == nullptr || observer->object == object))
                matching.push_back(observer);
    }
    const Notification notification{name, object, std::move(userInfo)};
    for (const std::shared_ptr<Observer>& observer : matching)
    {
        bool removed;
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            // Read again just before each call, as an earlier block may have removed this
            // observer. The lock is released before the block runs, because the mutex is not
            // recursive and the block may call back into the centre.
            removed = observer->removed;
        }
        if (!removed)
            observer->block(notification);
    }
}

void NotificationCenter::Reset()
{
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Marking them first stops a post under way from calling the rest of its copied list. The id
    // counter goes on, so an old id cannot match a new observer.
    for (const std::shared_ptr<Observer>& observer : state.observers)
        observer->removed = true;
    state.observers.clear();
}
