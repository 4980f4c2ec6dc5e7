using System;
using VuzadEngine;

namespace BuilderFixture
{
    // The shapes of a plan: graph nodes held by SerializeReference fields.
    public interface IPlanStep
    {
    }

    [Serializable]
    public class Dig : IPlanStep
    {
        public int m_Depth = 1;
        [SerializeReference] public IPlanStep m_Then;
    }

    [Serializable]
    public class Water : IPlanStep
    {
        public float m_Litres = 0.5f;
    }

    // Serializable, but no plan step.
    [Serializable]
    public class Pebble
    {
        public int m_Size;
    }

    // A nested value with a SerializeReference field of its own.
    [Serializable]
    public class Plot
    {
        [SerializeReference] public IPlanStep m_Step;
    }

    // No serializable class: never a managed reference.
    public class Weed : IPlanStep
    {
    }

    // A SerializeReference graph: one step held twice, a chain, an array of steps.
    public class Planner : MonoBehaviour
    {
        [SerializeReference] public IPlanStep m_First;
        [SerializeReference] public IPlanStep m_Again;
        [SerializeReference] public IPlanStep[] m_Steps;
        public int m_Days = 1;
        public Plot m_Plot = new Plot();
        [SerializeReference] public System.Collections.Generic.List<IPlanStep> m_Later = new System.Collections.Generic.List<IPlanStep>();

        // The graph as text, shared nodes marked, for the loading test to compare.
        public string Describe()
        {
            return Step(m_First) + " | " + Step(m_Again) + " | same " + ReferenceEquals(m_First, m_Again) + " | steps " +
                   (m_Steps == null ? "null" : m_Steps.Length.ToString()) + Steps() +
                   " | days " + m_Days;
        }

        // Each step of the array, the first marked when it is the first field's object.
        string Steps()
        {
            string text = "";
            for (int i = 0; m_Steps != null && i < m_Steps.Length; ++i)
                text += (i == 0 ? ": " : ", ") + Step(m_Steps[i]) + (ReferenceEquals(m_Steps[i], m_First) ? " (first)" : "");
            return text;
        }

        static string Step(IPlanStep step)
        {
            if (step == null)
                return "null";
            Dig dig = step as Dig;
            if (dig != null)
                return "dig " + dig.m_Depth + " then " + Step(dig.m_Then);
            return "water " + ((Water)step).m_Litres.ToString(System.Globalization.CultureInfo.InvariantCulture);
        }
    }
}
