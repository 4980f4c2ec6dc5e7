#pragma once
// The asset that holds a text or a block of bytes imported from a file (NUL bytes included),
// which scripts read as its text. Script assets derive from it and keep their source text in it.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"

class TextAsset : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(TextAsset, NamedObject)
    VZ_DECLARE_OBJECT_SERIALIZE()

    // Meta flags of the stored "m_Script" field; carried into type trees only.
    static constexpr int32_t kScriptMetaFlags = 0x4000001;

    explicit TextAsset(MemLabelId label);

    const core::string& GetScriptText() const { return m_Script; }
    void SetScriptText(const core::string& text) { m_Script = text; }

    // The name, then "m_Script": an int32 length, the bytes, padding to a multiple of 4.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    core::string m_Script;
};
