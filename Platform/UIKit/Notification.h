#pragma once
// The notification centre: observers by name (and optionally by object) receive a notification
// synchronously on the posting thread, in the order they were added. An observer may remove
// itself or others while a notification is delivered; removed observers get nothing more.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

// A notification's extra values by key; a key is present only when its value is.
using NotificationUserInfo = std::map<std::string, std::any>;

struct Notification
{
    std::string name;
    // The object the notification is about; compared, never dereferenced.
    const void* object = nullptr;
    NotificationUserInfo userInfo;
};

using NotificationObserverId = uint64_t;

class NotificationCenter
{
public:
    static NotificationCenter& Default();

    // An observer of the name (every name when empty) from the object (any object when null).
    NotificationObserverId AddObserver(const std::string& name, const void* object, std::function<void(const Notification&)> block);
    // False when the observer did not exist.
    bool RemoveObserver(NotificationObserverId observer);
    void Post(const std::string& name, const void* object, NotificationUserInfo userInfo = {});
    // Removes every observer (tests start from an empty centre).
    void Reset();

private:
    struct Observer;
    struct State;
    State& GetState();
};
