// Process entry of the player.
#include "Runtime/Threads/CurrentThread.h"

int main(int argc, char** argv)
{
    SetCurrentThreadAsMainThread();
    return 0;
}
