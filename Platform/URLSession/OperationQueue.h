#pragma once
// A named operation queue with the platform's default concurrency: operations start in the order
// they were added, each on a worker thread of the queue; when every worker is busy a new one is
// made (up to kMaxThreads), so an operation that blocks never holds back the others. Workers
// carry the queue's name (cut to 15 bytes, the system's limit) and end after a while without
// work. Operations may be added from any thread, also from an operation.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class OperationQueue
{
public:
    static constexpr size_t kMaxThreads = 64;

    explicit OperationQueue(std::string name);
    // Waits for the operations added so far to finish.
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    const std::string& GetName() const;
    // False (and the operation dropped) when no worker exists and none could be made.
    bool AddOperation(std::function<void()> operation);
    // Blocks until every operation added so far has finished (not from one of its operations).
    void WaitUntilAllOperationsAreFinished();
    // The queue whose operation runs on the calling thread, else null.
    static OperationQueue* Current();

    struct State;

private:
    std::shared_ptr<State> m_State;
};
