/*
 * Defines the static bucket that unallocated tables share and probe.
 */
#include "Runtime/Core/Containers/hash_set.h"

namespace hash_set_detail
{
const SharedEmptyBucket kSharedEmptyBucket = {kEmptyHash};
}
