#pragma once
// The operation a script waits on while its request runs: done once the request has ended, its
// progress the mean of the request's upload and download progress. It holds one reference on the
// request until its completion has been invoked (on the main thread, after the request ended).
#include <atomic>
#include "Runtime/Misc/AsyncOperation.h"

class VuzadWebRequest;

class VuzadWebRequestAsyncOperation final : public AsyncOperation
{
public:
    // Takes a reference on the request.
    static VuzadWebRequestAsyncOperation* Create(VuzadWebRequest& request);
    ~VuzadWebRequestAsyncOperation() override;

    // True without a request, or once the request has ended.
    bool IsDone() override;
    // 1 when done; else the mean of the progress of the request's attached handlers (0 without one).
    float GetProgress() override;
    // The base's completion, then the request is released.
    void InvokeCompletionEvent() override;

private:
    explicit VuzadWebRequestAsyncOperation(VuzadWebRequest& request);
    void ReleaseRequest();

    std::atomic<VuzadWebRequest*> m_Request;
};
