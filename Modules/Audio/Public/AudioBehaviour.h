#pragma once
// AudioBehaviour: the base component of the audio components. Abstract: the class has no factory.
#include "Runtime/BaseClasses/Behaviour.h"

class AudioBehaviour : public Behaviour
{
    VZ_DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour)

    // No owner, enabled, not yet added to its manager.
    explicit AudioBehaviour(MemLabelId label);

    bool IsAddedToManager() const { return m_AddedToManager; }

protected:
    bool m_AddedToManager = false;
};
