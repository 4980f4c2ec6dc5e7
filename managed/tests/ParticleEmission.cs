using System;
using VuzadEngine;

namespace ScriptingTests
{
    // Emission into a particle system from script, each form once; the result names an exception
    // the call raised ("none" when it returned).
    public static class ParticleEmission
    {
        static string Run(Action emit)
        {
            try
            {
                emit();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }

        public static string ByCount(ParticleSystem system, int count)
        {
            return Run(() => system.Emit(count));
        }

        // Position, start lifetime and colour given; the system's settings give the rest.
        public static string ByParameters(ParticleSystem system, int count)
        {
            ParticleSystem.EmitParams parameters = new ParticleSystem.EmitParams();
            parameters.position = new Vector3(1, 2, 3);
            parameters.startLifetime = 2;
            parameters.startColor = new Color32(10, 20, 30, 40);
            return Run(() => system.Emit(parameters, count));
        }

        public static string ByRecord(ParticleSystem system, float remainingLifetime)
        {
            ParticleSystem.Particle particle = new ParticleSystem.Particle();
            particle.position = new Vector3(4, 5, 6);
            particle.velocity = new Vector3(0, 1, 0);
            particle.remainingLifetime = remainingLifetime;
            particle.startLifetime = 3;
            particle.startSize = 0.5f;
            particle.startColor = new Color32(1, 2, 3, 4);
            particle.randomSeed = 77;
            return Run(() => system.Emit(particle));
        }
    }

    // The meshes a particle renderer writes into arrays of four, one and none: the count written,
    // then per slot "A" or "B" for the two given meshes, "-" for an untouched slot.
    public static class ParticleRendererMeshes
    {
        static string Which(Mesh mesh, Mesh a, Mesh b)
        {
            return ReferenceEquals(mesh, a) ? "A" : ReferenceEquals(mesh, b) ? "B" : ReferenceEquals(mesh, null) ? "-" : "?";
        }

        public static string Take(ParticleSystemRenderer renderer, Mesh a, Mesh b)
        {
            Mesh[] four = new Mesh[4];
            Mesh[] one = new Mesh[1];
            string text = renderer.GetMeshes(four).ToString();
            foreach (Mesh mesh in four)
                text += " " + Which(mesh, a, b);
            text += "|" + renderer.GetMeshes(one) + " " + Which(one[0], a, b);
            try
            {
                renderer.GetMeshes(null);
                return text + "|none";
            }
            catch (ArgumentNullException e)
            {
                return text + "|" + e.ParamName;
            }
        }
    }
}
