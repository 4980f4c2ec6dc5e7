#pragma once
// A shader property name member stored as its text (type "string": the characters as an array,
// then alignment); reading interns the text again.
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"

template<typename TransferFunction>
void TransferPropertyName(TransferFunction& transfer, FastPropertyName& name, const char* field)
{
    core::string text(transfer.GetMemoryLabel());
    if constexpr (!TransferFunction::IsReading())
        text = name.GetName();
    transfer.Transfer(text, field);
    if constexpr (TransferFunction::IsReading())
        name.Init(text.c_str());
}
