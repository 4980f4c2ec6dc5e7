#include "Modules/Animation/AnimationLibrary.h"
#include "Modules/Animation/Constraints/ConstraintManager.h"

void RegisterAnimationLibrary()
{
    // The manager is made by the start-up list; asking for it here keeps its unit in the program.
    (void)GetConstraintManagerIfCreated();
}
