/*
 * Registers the text asset class and transfers its fields: base class first, then the text, an
 * order that stored binary data relies on.
 */
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

VZ_DEFINE_OBJECT_CLASS(TextAsset)
VZ_IMPLEMENT_OBJECT_SERIALIZE(TextAsset)

TextAsset::TextAsset(MemLabelId label)
    : NamedObject(label)
    , m_Script(kMemString)
{
}

template<typename TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", kScriptMetaFlags);
}

void TextAsset::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<TextAsset>(row, false));
}
