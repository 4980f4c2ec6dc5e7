/*
 * Defines the stored form of the preload list and registers its class. One Transfer template fixes
 * the field order for reading, writing and type tree alike.
 */
#include "Runtime/BaseClasses/PreloadData.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

VZ_DEFINE_OBJECT_CLASS(PreloadData)
VZ_IMPLEMENT_OBJECT_SERIALIZE(PreloadData)

template<typename TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
    transfer.Align();
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    // Pads the strings' end; the bool after it gets no padding, so stored data ends on it.
    transfer.Align();
    transfer.Transfer(m_ExplicitDataLayout, "m_ExplicitDataLayout");
}

void PreloadData::RegisterClass(const ClassRegistration& row)
{
    // Its list keeps nothing alive when unused assets are collected.
    ClassTypeRegistration registration = MakeObjectClassRegistration<PreloadData>(row, false);
    MarkNoReferenceScan(registration);
    RegisterClassType(registration);
}
