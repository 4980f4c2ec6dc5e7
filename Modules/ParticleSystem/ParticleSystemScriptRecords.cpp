#include "Modules/ParticleSystem/ParticleSystemScriptRecords.h"
#include <cmath>
#include "Modules/ParticleSystem/ParticleSystemParticles.h"

namespace
{
Vector3f Read3(const ParticleSystemParticles::FloatArray (&arrays)[3], size_t i)
{
    return Vector3f(arrays[0][i], arrays[1][i], arrays[2][i]);
}

void Write3(ParticleSystemParticles::FloatArray (&arrays)[3], size_t i, const Vector3f& v)
{
    arrays[0][i] = v.x;
    arrays[1][i] = v.y;
    arrays[2][i] = v.z;
}
}

void ExportParticleRecords(const ParticleSystemParticles& p, ParticleSystemParticleRecord* records, size_t count, size_t first)
{
    for (size_t k = 0; k < count; ++k)
    {
        const size_t i = first + k;
        ParticleSystemParticleRecord& r = records[k];
        r.position = Read3(p.m_Position, i);
        r.velocity = Read3(p.m_Velocity, i);
        r.animatedVelocity = Read3(p.m_AnimatedVelocity, i);
        r.initialVelocity = p.m_UsesInitialVelocity ? Read3(p.m_InitialVelocity, i) : Vector3f(0.0f, 0.0f, 0.0f);
        r.axisOfRotation = p.m_UsesAxisOfRotation ? Read3(p.m_AxisOfRotation, i) : Vector3f(0.0f, 0.0f, 1.0f);
        r.rotation = Vector3f(p.m_Uses3DRotation ? p.m_Rotation[0][i] : 0.0f, p.m_Uses3DRotation ? p.m_Rotation[1][i] : 0.0f, p.m_Rotation[2][i]);
        if (p.m_UsesRotationalSpeed)
            r.rotationalSpeed = Vector3f(p.m_Uses3DRotation ? p.m_RotationalSpeed[0][i] : 0.0f,
                                         p.m_Uses3DRotation ? p.m_RotationalSpeed[1][i] : 0.0f,
                                         p.m_RotationalSpeed[2][i]);
        const float sx = p.m_StartSize[0][i];
        r.startSize = p.m_Uses3DSize ? Vector3f(sx, p.m_StartSize[1][i], p.m_StartSize[2][i]) : Vector3f(sx, sx, sx);
        r.startColor = ColorRGBA32::FromUInt32(p.m_StartColor[i]);
        r.randomSeed = p.m_RandomSeed[i];
        r.startLifetime = 1.0f / p.m_InvStartLifetime[i];
        r.remainingLifetime = r.startLifetime * (1.0f - p.m_AgePercent[i] * 0.01f);
        r.meshIndex = p.m_UsesMeshIndex ? p.m_MeshIndex[i] : -1;
        for (int a = 0; a < 2; ++a)
            r.emitAccumulator[a] = a < p.m_NumEmitAccumulators ? p.m_EmitAccumulator[a][i] : 0.0f;
        r.flags =
            (p.m_Uses3DSize ? ParticleSystemParticleRecord::kSize3D : 0u) | (p.m_Uses3DRotation ? ParticleSystemParticleRecord::kRotation3D : 0u);
    }
}

void WriteScriptParticles(ParticleSystemParticles& p, const ParticleSystemParticleRecord* records, size_t count, size_t start)
{
    for (size_t k = 0; k < count; ++k)
    {
        const size_t i = start + k;
        const ParticleSystemParticleRecord& r = records[k];
        Write3(p.m_Position, i, r.position);
        Write3(p.m_Velocity, i, r.velocity);
        Write3(p.m_AnimatedVelocity, i, r.animatedVelocity);
        p.m_Rotation[2][i] = r.rotation.z;
        if (p.m_Uses3DRotation)
        {
            p.m_Rotation[0][i] = r.rotation.x;
            p.m_Rotation[1][i] = r.rotation.y;
        }
        if (p.m_UsesRotationalSpeed)
        {
            p.m_RotationalSpeed[2][i] = r.rotationalSpeed.z;
            if (p.m_Uses3DRotation)
            {
                p.m_RotationalSpeed[0][i] = r.rotationalSpeed.x;
                p.m_RotationalSpeed[1][i] = r.rotationalSpeed.y;
            }
        }
        if (p.m_UsesAxisOfRotation)
            Write3(p.m_AxisOfRotation, i, r.axisOfRotation);
        if (p.m_UsesInitialVelocity)
            Write3(p.m_InitialVelocity, i, r.initialVelocity);
        p.m_StartSize[0][i] = r.startSize.x;
        if (p.m_Uses3DSize)
        {
            p.m_StartSize[1][i] = r.startSize.y;
            p.m_StartSize[2][i] = r.startSize.z;
        }
        if (p.m_UsesCurrentSize)
        {
            p.m_CurrentSize[0][i] = r.startSize.x;
            if (p.m_Uses3DSize)
            {
                p.m_CurrentSize[1][i] = r.startSize.y;
                p.m_CurrentSize[2][i] = r.startSize.z;
            }
        }
        p.m_StartColor[i] = r.startColor.GetUInt32();
        p.m_RandomSeed[i] = r.randomSeed;
        const float lifetime = r.startLifetime;
        if (lifetime == 0.0f || std::isinf(lifetime))
            p.m_AgePercent[i] = 0.0f;
        else if (r.remainingLifetime <= 0.0f)
            p.m_AgePercent[i] = 100.00001f;
        else
            p.m_AgePercent[i] = (lifetime - r.remainingLifetime) / lifetime * 100.0f;
        p.m_InvStartLifetime[i] = 1.0f / lifetime;
        for (int32_t a = 0; a < p.m_NumEmitAccumulators && a < 2; ++a)
            p.m_EmitAccumulator[a][i] = r.emitAccumulator[a];
        if (p.m_UsesTriggerBits && i < p.m_TriggerBits.size())
            p.m_TriggerBits[i] = false;
        if (p.m_UsesMeshIndex)
            p.m_MeshIndex[i] = r.meshIndex;
    }
}
