#pragma once
// The JSON form of the engine's value types where it differs from their stored form. Every other
// engine type (vectors, quaternions, float colours, rectangles, bounds, matrices, harmonics, curves
// and their keys, edge offsets, styles) is written and read through its own transfer function,
// which the JSON kinds run as they are: members in transfer order, "serializedVersion" first
// where the type declares a version.
#include "Modules/JSONSerialize/Public/JSONDocument.h"
#include "Modules/JSONSerialize/Public/JSONTraits.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/IntVectors.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Utilities/BitField.h"
#include "Runtime/Utilities/PropertyName.h"

// The byte colour: four "UInt8" members "r", "g", "b", "a".
template<>
struct JSONTraits<ColorRGBA32>
{
    static const char* TypeName() { return ColorRGBAf::kSerializedTypeName; }
    template<typename TransferFunction>
    static void Transfer(ColorRGBA32& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.r, "r", kMetaInternalNode);
        transfer.Transfer(data.g, "g", kMetaInternalNode);
        transfer.Transfer(data.b, "b", kMetaInternalNode);
        transfer.Transfer(data.a, "a", kMetaInternalNode);
    }
};

template<>
struct JSONTraits<RectInt>
{
    static const char* TypeName() { return "RectInt"; }
    template<typename TransferFunction>
    static void Transfer(RectInt& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.width, "width");
        transfer.Transfer(data.height, "height");
    }
};

// Version 2 is written before "m_Bits". A version-1 text stored the mask before bits 16 to 31
// existed: there bit 5 stands for all of them.
template<>
struct JSONTraits<BitField>
{
    static constexpr int32_t kVersion = 2;
    static const char* TypeName() { return "BitField"; }
    template<typename TransferFunction>
    static void Transfer(BitField& data, TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsReading())
        {
            transfer.Transfer(data.m_Bits, "m_Bits", SerializeTraits<BitField>::kBitsMetaFlags);
            if (transfer.ReadSerializedVersion() == 1 && (data.m_Bits & 0x20u) != 0)
                data.m_Bits |= 0xFFFF0000u;
        }
        else
        {
            transfer.SetVersion(kVersion);
            transfer.Transfer(data.m_Bits, "m_Bits", SerializeTraits<BitField>::kBitsMetaFlags);
        }
    }
};

// Version 2 keeps the colour keys as float colours. A text of version 1 or without a version
// holds them as byte colours; a key whose member is absent stays as it was.
template<>
struct JSONTraits<Gradient>
{
    static const char* TypeName() { return Gradient::kSerializedTypeName; }
    template<typename TransferFunction>
    static void Transfer(Gradient& data, TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsReading())
        {
            if (transfer.ReadSerializedVersion() <= 1)
            {
                for (int i = 0; i < Gradient::kMaxKeys; ++i)
                    ReadByteKey(data.m_Keys[i], Gradient::kSerializedFieldNames[i], transfer);
                TransferAfterKeys(data, transfer);
                return;
            }
        }
        data.Transfer(transfer);
    }

private:
    template<typename TransferFunction>
    static void ReadByteKey(ColorRGBAf& key, const char* name, TransferFunction& transfer)
    {
        ColorRGBA32 bytes(key);
        transfer.Transfer(bytes, name, kMetaInternalNode);
        if (transfer.LastMemberFound())
            key = ColorRGBAf(bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f, bytes.a / 255.0f);
    }
    // The members after the keys, as the type's transfer function reads them, then the key checks.
    template<typename TransferFunction>
    static void TransferAfterKeys(Gradient& data, TransferFunction& transfer)
    {
        const char* const* name = Gradient::kSerializedFieldNames + Gradient::kMaxKeys;
        for (uint16_t& time : data.m_ColorTimes)
            transfer.Transfer(time, *name++, kMetaInternalNode);
        for (uint16_t& time : data.m_AlphaTimes)
            transfer.Transfer(time, *name++, kMetaInternalNode);
        transfer.Transfer(data.m_Mode, *name++, kMetaInternalNode);
        transfer.Transfer(data.m_NumColorKeys, *name++, kMetaInternalNode);
        transfer.Transfer(data.m_NumAlphaKeys, *name++, kMetaInternalNode);
        data.ValidateColorKeys();
        data.ValidateAlphaKeys();
    }
};

// An object reference: "m_FileID" and "m_PathID". With kJSONTransferFileReferences they hold the
// object's serialized-file reference; otherwise "m_FileID" holds the instance ID and "m_PathID" 0.
template<typename T>
struct JSONTraits<PPtr<T>>
{
    static const char* TypeName() { return "PPtr<$>"; }
    template<typename TransferFunction>
    static void Transfer(PPtr<T>& data, TransferFunction& transfer)
    {
        const bool fileReferences = (transfer.GetFlags() & kJSONTransferFileReferences) != 0;
        if constexpr (TransferFunction::IsReading())
        {
            if (fileReferences)
            {
                SerializedFileReference reference;
                transfer.Transfer(reference.fileID, "m_FileID", kJSONMetaReferenceMember);
                transfer.Transfer(reference.pathID, "m_PathID", kJSONMetaReferenceMember);
                data.SetInstanceID(FileReferenceToInstanceID(reference));
            }
            else
            {
                InstanceID id = data.GetInstanceID();
                int64_t ignored = 0;
                transfer.Transfer(id, "m_FileID", kJSONMetaReferenceMember);
                transfer.Transfer(ignored, "m_PathID", kJSONMetaReferenceMember);
                data.SetInstanceID(id);
            }
        }
        else
        {
            SerializedFileReference reference;
            if (fileReferences)
                reference = InstanceIDToFileReference(data.GetInstanceID());
            else
                reference.fileID = data.GetInstanceID();
            transfer.Transfer(reference.fileID, "m_FileID", kJSONMetaReferenceMember);
            transfer.Transfer(reference.pathID, "m_PathID", kJSONMetaReferenceMember);
        }
    }
};

namespace json_detail
{
// The font and texture references of styles: {"instanceID": the instance ID}, whatever the
// transfer options; a member without "instanceID" reads as no object.
template<typename T>
struct StyleReferenceTraits
{
    template<typename TransferFunction>
    static void Transfer(PPtr<T>& data, TransferFunction& transfer)
    {
        InstanceID id = transfer.IsReading() ? kInstanceIDNone : data.GetInstanceID();
        transfer.Transfer(id, "instanceID");
        data.SetInstanceID(id);
    }
};
}

template<>
struct JSONTraits<PPtr<Font>> : json_detail::StyleReferenceTraits<Font>
{
    static const char* TypeName() { return "PPtr<Font>"; }
};

template<>
struct JSONTraits<PPtr<Texture2D>> : json_detail::StyleReferenceTraits<Texture2D>
{
    static const char* TypeName() { return "PPtr<Texture2D>"; }
};
