/*
 * Lets a caller wait on a request by polling it, holding a reference on it until the completion
 * event has run; the request holds one on the operation meanwhile, and completion undoes both.
 */
#include "Modules/VuzadWebRequest/Public/VuzadWebRequestAsyncOperation.h"
#include <algorithm>
#include "Modules/VuzadWebRequest/Public/VuzadWebRequest.h"

VuzadWebRequestAsyncOperation::VuzadWebRequestAsyncOperation(VuzadWebRequest& request)
    : AsyncOperation(kMemWebRequest)
    , m_Request(&request)
{
    request.Retain();
}

VuzadWebRequestAsyncOperation* VuzadWebRequestAsyncOperation::Create(VuzadWebRequest& request)
{
    return VZ_NEW(VuzadWebRequestAsyncOperation, kMemWebRequest)(request);
}

VuzadWebRequestAsyncOperation::~VuzadWebRequestAsyncOperation()
{
    ReleaseRequest();
}

void VuzadWebRequestAsyncOperation::ReleaseRequest()
{
    // Completion and the destructor both come here; the exchange lets only the first one release.
    if (VuzadWebRequest* request = m_Request.exchange(nullptr))
        request->Release();
}

bool VuzadWebRequestAsyncOperation::IsDone()
{
    const VuzadWebRequest* request = m_Request.load();
    // A null request means that completion has already run.
    return request == nullptr || request->IsDone();
}

float VuzadWebRequestAsyncOperation::GetProgress()
{
    if (IsDone())
        return 1.0f;
    const VuzadWebRequest* request = m_Request.load();
    const int handlers = (request->GetUploadHandler() != nullptr ? 1 : 0) + (request->GetDownloadHandler() != nullptr ? 1 : 0);
    if (handlers == 0)
        return 0.0f;
    // The mean over the handlers present: upload 1.0 and download 0.5 give 0.75, a lone download
    // at 0.5 gives 0.5.
    return std::clamp((request->GetUploadProgress() + request->GetDownloadProgress()) / static_cast<float>(handlers), 0.0f, 1.0f);
}

void VuzadWebRequestAsyncOperation::InvokeCompletionEvent()
{
    // The event comes first, while the request is still held.
    AsyncOperation::InvokeCompletionEvent();
    ReleaseRequest();
}
