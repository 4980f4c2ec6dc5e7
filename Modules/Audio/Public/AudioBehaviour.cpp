#include "Modules/Audio/Public/AudioBehaviour.h"
#include "Runtime/BaseClasses/ObjectDefines.h"

VZ_DEFINE_OBJECT_CLASS(AudioBehaviour)

AudioBehaviour::AudioBehaviour(MemLabelId label)
    : Behaviour(label)
{
    // The behaviour part starts enabled and without a game object.
}

void AudioBehaviour::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<AudioBehaviour>(row, true));
}
