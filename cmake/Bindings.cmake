# The internal-call bindings, written from the one table (Runtime/Export/InternalCalls.txt)
# by Tools/BindingGen/bindinggen.py into <build>/generated: the registration list, one prototype
# header and binding list per implementing library (with the size checks of the value types its
# calls pass), the C# externs of each engine assembly and the manifest the tests read. Unchanged
# outputs keep their time stamps.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(VZ_BINDINGS_TABLE ${PROJECT_SOURCE_DIR}/Runtime/Export/InternalCalls.txt)
set(VZ_BINDINGS_GENERATOR ${PROJECT_SOURCE_DIR}/Tools/BindingGen/bindinggen.py)
set(VZ_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(VZ_BINDINGS_DIR ${VZ_GENERATED_DIR}/Runtime/Scripting/Bindings)
# The libraries that implement internal calls, by their name without "Vuzad".
set(VZ_BINDING_LIBRARIES Scripting GfxDevice Graphics Rendering JSONSerialize Player ParticleSystem Director Audio Animation UI TextRendering Video IMGUI Networking Analytics Physics Physics2D EnginePlatform)
# The assemblies that declare externs (the engine's and the plug-in stand-ins' managed halves); each
# gets its file, VZ_BINDINGS_CS for the core module and VZ_BINDINGS_CS_<Module>
# ("InternalCalls.<Module>.gen.cs", without a "VuzadEngine." prefix) for the others.
set(VZ_BINDING_ASSEMBLIES VuzadEngine.CoreModule.dll VuzadEngine.AnimationModule.dll VuzadEngine.AudioModule.dll VuzadEngine.UIModule.dll
    VuzadEngine.ImageConversionModule.dll VuzadEngine.JSONSerializeModule.dll VuzadEngine.TextRenderingModule.dll VuzadEngine.IMGUIModule.dll
    VuzadEngine.PhysicsModule.dll VuzadEngine.Physics2DModule.dll VuzadEngine.ParticleSystemModule.dll VuzadEngine.VuzadAnalyticsModule.dll VuzadEngine.VideoModule.dll VuzadEngine.VuzadWebRequestModule.dll
    VuzadEngine.GameCenterModule.dll VuzadDocumentPicker.dll)
set(VZ_BINDINGS_CS ${VZ_BINDINGS_DIR}/InternalCalls.gen.cs)
set(VZ_BINDINGS_MANIFEST ${VZ_BINDINGS_DIR}/InternalCalls.manifest)

set(vz_binding_outputs ${VZ_BINDINGS_DIR}/InternalCallList.gen.inc ${VZ_BINDINGS_DIR}/InternalCallIndex.gen.h
    ${VZ_BINDINGS_CS} ${VZ_BINDINGS_MANIFEST})
foreach(assembly ${VZ_BINDING_ASSEMBLIES})
  string(REGEX REPLACE "^(VuzadEngine\\.)?(.*)\\.dll$" "\\2" stem ${assembly})
  if(NOT assembly STREQUAL "VuzadEngine.CoreModule.dll")
    set(VZ_BINDINGS_CS_${stem} ${VZ_BINDINGS_DIR}/InternalCalls.${stem}.gen.cs)
    list(APPEND vz_binding_outputs ${VZ_BINDINGS_CS_${stem}})
  endif()
endforeach()
foreach(library ${VZ_BINDING_LIBRARIES})
  list(APPEND vz_binding_outputs ${VZ_BINDINGS_DIR}/InternalCalls${library}.gen.h ${VZ_BINDINGS_DIR}/InternalCalls${library}.gen.cpp)
endforeach()
add_custom_command(OUTPUT ${VZ_BINDINGS_DIR}/bindings.stamp
  BYPRODUCTS ${vz_binding_outputs}
  COMMAND ${Python3_EXECUTABLE} ${VZ_BINDINGS_GENERATOR} ${VZ_BINDINGS_TABLE} ${VZ_GENERATED_DIR} --libraries ${VZ_BINDING_LIBRARIES}
          --assemblies ${VZ_BINDING_ASSEMBLIES}
  COMMAND ${CMAKE_COMMAND} -E touch ${VZ_BINDINGS_DIR}/bindings.stamp
  DEPENDS ${VZ_BINDINGS_TABLE} ${VZ_BINDINGS_GENERATOR}
  COMMENT "Generating the internal-call bindings"
  VERBATIM)
add_custom_target(VuzadBindings DEPENDS ${VZ_BINDINGS_DIR}/bindings.stamp)
add_test(NAME BindingGenTests COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/Tools/BindingGen/bindinggen_tests.py)

# Each implementing library compiles its binding list; the generated headers are reached as
# "Runtime/Scripting/Bindings/...".
function(vz_attach_bindings)
  foreach(library ${VZ_BINDING_LIBRARIES})
    set(target Vuzad${library})
    if(DEFINED VZ_BINDING_TARGET_${library})
      set(target ${VZ_BINDING_TARGET_${library}})
    endif()
    target_sources(${target} PRIVATE ${VZ_BINDINGS_DIR}/InternalCalls${library}.gen.cpp)
    add_dependencies(${target} VuzadBindings)
  endforeach()
  target_include_directories(VuzadScripting PUBLIC ${VZ_GENERATED_DIR})
  vz_test_paths(VuzadScriptingTests VZ_BINDINGS_MANIFEST=${VZ_BINDINGS_MANIFEST})
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vz_attach_bindings)
