using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // The particle system component's emission from scripts.
    public partial class ParticleSystem : Component
    {
        // One particle as the engine stores it; exchanged by reference, so its layout is fixed
        // (128 bytes).
        [StructLayout(LayoutKind.Sequential)]
        public struct Particle
        {
            internal Vector3 m_Position;
            internal Vector3 m_Velocity;
            internal Vector3 m_AnimatedVelocity;
            // The engine writes the emitting system's velocity here on emit.
            internal Vector3 m_InitialVelocity;
            // Not zero: the engine keeps a per-particle rotation axis.
            internal Vector3 m_AxisOfRotation;
            internal Vector3 m_Rotation;
            internal Vector3 m_AngularVelocity;
            internal Vector3 m_StartSize;
            internal Color32 m_StartColor;
            internal uint m_RandomSeed;
            internal float m_Lifetime;
            internal float m_StartLifetime;
            internal int m_MeshIndex;
            internal float m_EmitAccumulator0;
            internal float m_EmitAccumulator1;
            internal uint m_Flags;

            // Rotation and angular velocity hold three axes.
            internal const uint kFlagSize3DRotation = 2;

            public Vector3 position { set { m_Position = value; } }
            public Vector3 velocity { set { m_Velocity = value; } }
            public float remainingLifetime { set { m_Lifetime = value; } }
            public float lifetime { set { m_Lifetime = value; } }
            public float startLifetime { set { m_StartLifetime = value; } }
            public Color32 startColor { set { m_StartColor = value; } }
            public uint randomSeed { set { m_RandomSeed = value; } }
            public float startSize { set { m_StartSize = new Vector3(value, value, value); } }

            // Degrees, stored in radians.
            public Vector3 rotation3D
            {
                set
                {
                    m_Rotation = value * Mathf.Deg2Rad;
                    m_Flags |= kFlagSize3DRotation;
                }
            }

            public Vector3 angularVelocity3D
            {
                set
                {
                    m_AngularVelocity = value * Mathf.Deg2Rad;
                    m_Flags |= kFlagSize3DRotation;
                }
            }
        }

        // The overrides of one emission, in the engine's record (140 bytes): the particle, then
        // one flag per value it sets; the system's main settings give the values left unset.
        [StructLayout(LayoutKind.Sequential)]
        public struct EmitParams
        {
            internal Particle m_Particle;
            [MarshalAs(UnmanagedType.U1)] internal bool m_PositionSet;
            [MarshalAs(UnmanagedType.U1)] internal bool m_VelocitySet;
            [MarshalAs(UnmanagedType.U1)] internal bool m_AxisOfRotationSet;
            [MarshalAs(UnmanagedType.U1)] internal bool m_RotationSet;
            [MarshalAs(UnmanagedType.U1)] internal bool m_AngularVelocitySet;
            [MarshalAs(UnmanagedType.U1)] internal bool m_StartSizeSet;
            [MarshalAs(UnmanagedType.U1)] internal bool m_StartColorSet;
            [MarshalAs(UnmanagedType.U1)] internal bool m_RandomSeedSet;
            [MarshalAs(UnmanagedType.U1)] internal bool m_StartLifetimeSet;
            [MarshalAs(UnmanagedType.U1)] internal bool m_MeshIndexSet;
            [MarshalAs(UnmanagedType.U1)] internal bool m_ApplyShapeToPosition;

            public Vector3 position { set { m_Particle.position = value; m_PositionSet = true; } }
            public Vector3 velocity { set { m_Particle.velocity = value; m_VelocitySet = true; } }
            public float startLifetime { set { m_Particle.startLifetime = value; m_Particle.remainingLifetime = value; m_StartLifetimeSet = true; } }
            public float startSize { set { m_Particle.startSize = value; m_StartSizeSet = true; } }
            public Color32 startColor { set { m_Particle.startColor = value; m_StartColorSet = true; } }
            public uint randomSeed { set { m_Particle.randomSeed = value; m_RandomSeedSet = true; } }
        }

        // Count particles with the system's own settings; a count of 0 or less emits nothing.
        public void Emit(int count)
        {
            Emit_Internal(count);
        }

        public void Emit(EmitParams emitParams, int count)
        {
            Emit_Injected(ref emitParams, count);
        }

        // One fully described particle; the engine limits its remaining lifetime to its start
        // lifetime and emits nothing when that is 0 or less.
        public void Emit(Particle particle)
        {
            EmitOld_Internal(ref particle);
        }

        public void Emit(Vector3 position, Vector3 velocity, float size, float lifetime, Color32 color)
        {
            Particle particle = new Particle();
            particle.position = position;
            particle.velocity = velocity;
            particle.lifetime = lifetime;
            particle.startLifetime = lifetime;
            particle.startSize = size;
            particle.rotation3D = Vector3.zero;
            particle.angularVelocity3D = Vector3.zero;
            particle.startColor = color;
            particle.randomSeed = 5;
            EmitOld_Internal(ref particle);
        }
    }

    // Draws a particle system; GetMeshes writes its meshes into an array.
    public partial class ParticleSystemRenderer : Renderer
    {
    }

    // The per-vertex values a particle vertex can carry (custom vertex streams of a renderer).
    public enum ParticleSystemVertexStream
    {
        Position = 0,
        Normal = 1,
        Tangent = 2,
        Color = 3,
        UV = 4,
        UV2 = 5,
        UV3 = 6,
        UV4 = 7,
        AnimBlend = 8,
        AnimFrame = 9,
        Center = 10,
        VertexID = 11,
        SizeX = 12,
        SizeXY = 13,
        SizeXYZ = 14,
        Rotation = 15,
        Rotation3D = 16,
        RotationSpeed = 17,
        RotationSpeed3D = 18,
        Velocity = 19,
        Speed = 20,
        AgePercent = 21,
        InvStartLifetime = 22,
        StableRandomX = 23,
        StableRandomXY = 24,
        StableRandomXYZ = 25,
        StableRandomXYZW = 26,
        VaryingRandomX = 27,
        VaryingRandomXY = 28,
        VaryingRandomXYZ = 29,
        VaryingRandomXYZW = 30,
        Custom1X = 31,
        Custom1XY = 32,
        Custom1XYZ = 33,
        Custom1XYZW = 34,
        Custom2X = 35,
        Custom2XY = 36,
        Custom2XYZ = 37,
        Custom2XYZW = 38,
        NoiseSumX = 39,
        NoiseSumXY = 40,
        NoiseSumXYZ = 41,
        NoiseImpulseX = 42,
        NoiseImpulseXY = 43,
        NoiseImpulseXYZ = 44,
        MeshIndex = 45,
    }
}
