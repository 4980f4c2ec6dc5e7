#pragma once
// The runtime form of a shader built from its stored tree: the default property values, every
// subshader the device can use with its passes, each pass's render state and per-stage programs,
// and each program's variants read from the shader's program block (or from the stored record
// alone when the block has no entry for it). What the device cannot run is dropped; what is wrong
// with the data is reported with the shader's name ("<unknown shader>" without one).
#include <cstdint>
#include <vector>
#include "Runtime/Serialize/InstanceID.h"

class Shader;
class ShaderImpl;
class ShaderPass;
class ShaderProgram;
class ShaderSubProgram;
class SubShader;
struct SerializedPass;
struct SerializedShader;
struct SerializedShaderState;
struct SerializedSubProgram;
struct SerializedSubShader;
struct ShaderPassState;

// Bit 0: use-passes are resolved only among the shaders already in the dependency list; without
// it the list is emptied first and every shader a use-pass finds is appended.
inline constexpr uint32_t kShaderCreateDependenciesOnly = 1;

ShaderImpl* CreateShaderImpl(const SerializedShader& shader, std::vector<InstanceID>& dependencies, uint32_t flags, Shader* owner);
// The same, but null after "Shader is not supported on this GPU (none of subshaders/fallbacks are
// suitable)" (unless the stored shader silences it) when no subshader is left.
ShaderImpl* CreateSupportedShaderImpl(const SerializedShader& shader, std::vector<InstanceID>& dependencies, uint32_t flags, Shader* owner);
// Null when a use-pass of it found no pass.
SubShader* CreateSubShader(const SerializedSubShader& subShader, std::vector<InstanceID>& dependencies, uint32_t flags, Shader* owner);
// Null when the pass is not wanted on this device.
ShaderPass* CreateNormalPass(const SerializedPass& pass, Shader* owner);
ShaderPass* CreateGrabPass(const SerializedPass& pass);
void BuildPassTypeTable(SubShader& subShader);
void ConvertShaderState(const SerializedShaderState& stored, ShaderPassState& state, std::vector<int32_t>& stateProperties);
ShaderProgram* CreateShaderProgram(const std::vector<SerializedSubProgram>& variants, int32_t stage, int32_t gpuProgramID,
                                   const std::vector<int32_t>& stateProperties, Shader* owner);
// Null when the variant is dropped.
ShaderSubProgram* CreateShaderSubProgram(const SerializedSubProgram& record, const std::vector<int32_t>& stateProperties, Shader* owner);
bool CheckGpuProgramType(int32_t programType, Shader* owner);
// The shader a use-pass names, parsed.
Shader* FindUsePassShader(const char* name, std::vector<InstanceID>& dependencies, uint32_t flags);
