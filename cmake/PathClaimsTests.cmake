# Tests of the path claims (cmake/PathClaims.cmake), run with cmake -P by the PathClaimTests test:
# the claims that may stand are made and checked first (a failure there stops with a message of
# its own), then a library claims a path another holds, which must stop the run with the refusal
# the test expects.
include(${CMAKE_CURRENT_LIST_DIR}/PathClaims.cmake)
set(PROJECT_SOURCE_DIR /tree)
set(CMAKE_CURRENT_SOURCE_DIR /tree/Runtime)
# A higher library's unit in a lower one's folder, claimed before the lower one claims the folder.
vz_claim_paths(VuzadHigh Graphics/Renderer.h)
vz_claim_paths(VuzadLow Graphics)
# The folder lifted for a folder of its own inside it, then claimed again by its holder.
vz_release_paths(Graphics)
vz_claim_paths(VuzadBackend Graphics/Backend)
vz_claim_paths(VuzadLow Graphics)
get_property(claimed GLOBAL PROPERTY VZ_CLAIMED_PATHS)
set(expected /tree/Runtime/Graphics/Renderer.h /tree/Runtime/Graphics/Backend /tree/Runtime/Graphics)
if(NOT claimed STREQUAL expected)
  message(FATAL_ERROR "the claims that may stand gave ${claimed}, not ${expected}")
endif()
# The same file, written from another folder.
vz_claim_paths(VuzadOther ../Runtime/Graphics/Renderer.h)
message(FATAL_ERROR "a path held by another library was claimed")
