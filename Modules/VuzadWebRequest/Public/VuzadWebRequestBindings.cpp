// The web request module's script-callable functions: requests, their handlers and the texts of
// errors and status codes. Functions on a managed object raise ArgumentNullException
// "_vuzad_self" when the object or its native pointer is missing. Main thread.
#include <cstring>
#include "Modules/VuzadWebRequest/Public/CertificateHandler/CertificateHandler.h"
#include "Modules/VuzadWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"
#include "Modules/VuzadWebRequest/Public/UploadHandler/UploadHandler.h"
#include "Modules/VuzadWebRequest/Public/VuzadWebRequest.h"
#include "Modules/VuzadWebRequest/Public/VuzadWebRequestAsyncOperation.h"
#include "Runtime/Export/Scripting/AsyncOperationExport.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsNetworking.gen.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
// Drops the managed object's reference of a handler.
template<typename Handler>
void ReleaseHandlerSelf(ScriptingObjectPtr self)
{
    // Just this one reference goes back. A handler that was given to a request lives on through
    // the request's own reference, so a script may dispose of its handler while the request is
    // still running.
    if (Handler* handler = PointerSelfOrRaise<Handler>(self))
        handler->Release();
}

// A request query: the value, or the type's zero after raising for a missing self.
template<typename T, T (VuzadWebRequest::*Query)() const>
T QueryRequest(ScriptingObjectPtr self)
{
    const VuzadWebRequest* request = PointerSelfOrRaise<VuzadWebRequest>(self);
    // T() is 0 or false here and says nothing about a request: the script sees the
    // ArgumentNullException already raised, not this value.
    return request != nullptr ? (request->*Query)() : T();
}

// Hands the length over with the characters, so the end of the text is not searched for by its
// terminator.
ScriptingStringPtr NewString(const core::string& text)
{
    return ScriptingStringNewWithLength(text.c_str(), text.size());
}
}

// ---- VuzadWebRequest ----------------------------------------------------------------------------

void* VuzadWebRequest_Create()
{
    // The new request starts with one reference, which belongs to the managed object and goes back
    // through VuzadWebRequest_Release.
    return VuzadWebRequest::Create();
}

void VuzadWebRequest_Release(ScriptingObjectPtr self)
{
    if (VuzadWebRequest* request = PointerSelfOrRaise<VuzadWebRequest>(self))
        request->Release();
}

// Ends in one of three ways: the managed operation of a request that was sent, null with
// InvalidOperationException when sending is refused or fails, or null without an exception when
// the request had been aborted.
ScriptingObjectPtr VuzadWebRequest_BeginWebRequest(ScriptingObjectPtr self)
{
    VuzadWebRequest* request = PointerSelfOrRaise<VuzadWebRequest>(self);
    if (request == nullptr)
        return nullptr;
    // Checked before an operation is made, so a refused second begin leaves the operation of the
    // first send attached to the request.
    if (!request->IsModifiable())
    {
        RaiseInvalidOperationException("VuzadWebRequest has already been sent; cannot begin sending the request again");
        return nullptr;
    }
    // One reference for the script's wrapper, one for the request until completion.
    VuzadWebRequestAsyncOperation* operation = VuzadWebRequestAsyncOperation::Create(*request);
    request->SetAsyncOperation(operation);
    // Has to come before Send: a failing Send drops the request's reference, and without this
    // second one the operation would already be gone when the failure path below releases it.
    operation->Retain();
    const int32_t result = request->Send();
    // On success the script's reference is not released here; it passes to the managed wrapper.
    if (!IsWebError(result))
        return CreateManagedAsyncOperation(operation, GetVuzadWebRequestScriptingClasses().Class(kVuzadWebRequest_VuzadWebRequestAsyncOperation));
    // Send has already dropped the request's reference.
    operation->Release();
    // A request aborted before it was sent still counts as modifiable, so it gets as far as Send
    // and fails there. The script asked for that end itself and gets a plain null; the other
    // errors raise their text.
    if (result != kWebErrorAborted)
        RaiseInvalidOperationException("%s", GetWebErrorString(result));
    return nullptr;
}

void VuzadWebRequest_Abort(ScriptingObjectPtr self)
{
    if (VuzadWebRequest* request = PointerSelfOrRaise<VuzadWebRequest>(self))
        request->Abort();
}

int32_t VuzadWebRequest_SetMethod(ScriptingObjectPtr self, int32_t methodType)
{
    VuzadWebRequest* request = PointerSelfOrRaise<VuzadWebRequest>(self);
    // The 0 for a missing self is a filler, as the exception has been raised by then. With a
    // request, the code its setter returns goes back to the managed caller, which has to act on
    // it.
    return request != nullptr ? request->SetMethod(methodType) : 0;
}

int32_t VuzadWebRequest_SetCustomMethod(ScriptingObjectPtr self, ScriptingStringPtr customMethodName)
{
    VuzadWebRequest* request = PointerSelfOrRaise<VuzadWebRequest>(self);
    StringArgumentMarshal verb(customMethodName);
    return request != nullptr ? request->SetCustomMethod(verb.ToCoreString()) : 0;
}

int32_t VuzadWebRequest_GetError(ScriptingObjectPtr self)
{
    // The member pointer has to match the template's type exactly, so the error is queried as
    // int64_t and then narrowed to the 32 bits the script's side expects.
    return static_cast<int32_t>(QueryRequest<int64_t, &VuzadWebRequest::GetError>(self));
}

ScriptingStringPtr VuzadWebRequest_GetUrl(ScriptingObjectPtr self)
{
    const VuzadWebRequest* request = PointerSelfOrRaise<VuzadWebRequest>(self);
    return request != nullptr ? NewString(request->GetUrl()) : nullptr;
}

int32_t VuzadWebRequest_SetUrl(ScriptingObjectPtr self, ScriptingStringPtr url)
{
    VuzadWebRequest* request = PointerSelfOrRaise<VuzadWebRequest>(self);
    StringArgumentMarshal text(url);
    return request != nullptr ? request->SetUrl(text.ToCoreString()) : 0;
}

int64_t VuzadWebRequest_get_responseCode(ScriptingObjectPtr self)
{
    return QueryRequest<int64_t, &VuzadWebRequest::GetResponseCode>(self);
}

bool VuzadWebRequest_get_isModifiable(ScriptingObjectPtr self)
{
    return QueryRequest<bool, &VuzadWebRequest::IsModifiable>(self);
}

bool VuzadWebRequest_get_isDone(ScriptingObjectPtr self)
{
    return QueryRequest<bool, &VuzadWebRequest::IsDone>(self);
}

bool VuzadWebRequest_get_isNetworkError(ScriptingObjectPtr self)
{
    return QueryRequest<bool, &VuzadWebRequest::IsNetworkError>(self);
}

bool VuzadWebRequest_get_isHttpError(ScriptingObjectPtr self)
{
    return QueryRequest<bool, &VuzadWebRequest::IsHttpError>(self);
}

int32_t VuzadWebRequest_SetUploadHandler(ScriptingObjectPtr self, ScriptingObjectPtr uh)
{
    VuzadWebRequest* request = PointerSelfOrRaise<VuzadWebRequest>(self);
    // The handler, unlike self, is not checked here: its native pointer is passed on as it is, and
    // a missing one raises nothing in this function.
    return request != nullptr ? request->SetUploadHandler(ScriptingObjectGetCachedPtr<UploadHandler>(uh)) : 0;
}

int32_t VuzadWebRequest_SetDownloadHandler(ScriptingObjectPtr self, ScriptingObjectPtr dh)
{
    VuzadWebRequest* request = PointerSelfOrRaise<VuzadWebRequest>(self);
    return request != nullptr ? request->SetDownloadHandler(ScriptingObjectGetCachedPtr<DownloadHandler>(dh)) : 0;
}

ScriptingStringPtr VuzadWebRequest_GetWebErrorString(int32_t err)
{
    const char* text = GetWebErrorString(err);
    // Codes without a text, such as 0, give a null string rather than an empty one, so a script
    // can tell that there is no message.
    return text != nullptr ? ScriptingStringNew(text) : nullptr;
}

ScriptingStringPtr VuzadWebRequest_GetHTTPStatusString(int64_t responseCode)
{
    return ScriptingStringNew(GetHTTPStatusString(responseCode));
}

// ---- Handlers -----------------------------------------------------------------------------------

void DownloadHandler_Release(ScriptingObjectPtr self)
{
    ReleaseHandlerSelf<DownloadHandler>(self);
}

ScriptingStringPtr DownloadHandler_GetContentType(ScriptingObjectPtr self)
{
    const DownloadHandler* handler = PointerSelfOrRaise<DownloadHandler>(self);
    return handler != nullptr ? NewString(handler->GetContentType()) : nullptr;
}

ScriptingArrayPtr DownloadHandler_InternalGetByteArray(ScriptingObjectPtr dh)
{
    // The handler comes as an ordinary argument, not as self, so a disposed one is reported below
    // as a NullReferenceException instead of the "_vuzad_self" error.
    const DownloadHandler* handler = ScriptingObjectGetCachedPtr<DownloadHandler>(dh);
    if (handler == nullptr)
    {
        RaiseNullReferenceExceptionWithMessage("DownloadHandler has already been destroyed");
        return nullptr;
    }
    const int32_t length = static_cast<int32_t>(handler->GetDataLength());
    // The data is asked for only when there is some. An empty body leaves the pointer null, which
    // makes the array below zero long and skips the copy.
    const uint8_t* data = length > 0 ? handler->GetData() : nullptr;
    ScriptingArrayPtr bytes = NewArrayOrRaise(GetCommonScriptingClasses().byte, 1, data != nullptr ? length : 0);
    // The array is null when it could not be made, with the exception already raised; null is then
    // returned and the handler keeps its body for a later read. For the body 7, 8, 9 three bytes
    // are copied.
    if (bytes != nullptr && data != nullptr)
        std::memcpy(ScriptingArrayElementAddress(bytes, 0, 1), data, static_cast<size_t>(length));
    return bytes;
}

void* DownloadHandlerBuffer_Create(ScriptingObjectPtr obj)
{
    // The first reference belongs to the managed object and is given back by
    // DownloadHandler_Release; a request that takes the handler adds its own.
    DownloadHandlerBuffer* handler = VZ_NEW(DownloadHandlerBuffer, kMemWebRequest)();
    handler->SetScriptingObject(obj);
    return handler;
}

void UploadHandler_Release(ScriptingObjectPtr self)
{
    ReleaseHandlerSelf<UploadHandler>(self);
}

void CertificateHandler_Release(ScriptingObjectPtr self)
{
    ReleaseHandlerSelf<CertificateHandler>(self);
}
