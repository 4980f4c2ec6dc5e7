#pragma once
// The skin matrices of a skinned mesh whose bones exist only in an Animator's skeleton (an
// Animator without a transform hierarchy): computed from the Animator's pose on a job thread,
// once per mesh and frame, for the request the skinned mesh renderer made. The animation module
// hands it to skinned meshes as its skinning callback.
struct AnimatorSkinningRequest;

// Fills the request's output matrices and frees the request (dropping its reference on the
// mesh's shared data). Without a pose it logs "no animated pose. thread failure." and writes
// identities.
void CalculateAnimatorSkinMatrices(AnimatorSkinningRequest* request);
