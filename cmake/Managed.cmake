# Managed assemblies: the C# sources are compiled with mcs, warnings as errors, into the player data's managed
# folder of the build tree (<build>/Data/Managed, the bundle being the executables' folder).
find_program(VZ_MCS mcs REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/Bindings.cmake)
set(VZ_MANAGED_DIR ${CMAKE_BINARY_DIR}/Data/Managed)

# vz_managed_assembly(<file name> SOURCES <dirs...> [GENERATED <files...>] [REFERENCES <assemblies...>]
#                     [FLAGS <mcs flags...>] [FOLDER <folder>])
# References built here are given by file name; others (corlib assemblies) as mcs accepts them.
# GENERATED files come from the build tree (the internal-call externs). FOLDER puts the assembly
# elsewhere than the managed folder (test fixtures named like engine assemblies).
function(vz_managed_assembly name)
  cmake_parse_arguments(VZ "" "FOLDER" "SOURCES;GENERATED;REFERENCES;FLAGS" ${ARGN})
  set(sources "")
  foreach(dir ${VZ_SOURCES})
    file(GLOB found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cs")
    list(APPEND sources ${found})
  endforeach()
  list(SORT sources)
  list(APPEND sources ${VZ_GENERATED})
  set(references "")
  set(built "")
  get_property(known GLOBAL PROPERTY VZ_MANAGED_ASSEMBLIES)
  foreach(reference ${VZ_REFERENCES})
    if(reference IN_LIST known)
      list(APPEND references "-r:${VZ_MANAGED_DIR}/${reference}")
      list(APPEND built "${VZ_MANAGED_DIR}/${reference}")
    else()
      list(APPEND references "-r:${reference}")
    endif()
  endforeach()
  set(folder ${VZ_MANAGED_DIR})
  if(VZ_FOLDER)
    set(folder ${VZ_FOLDER})
  endif()
  set(output "${folder}/${name}")
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${VZ_MCS} -nologo -target:library -optimize+ -warnaserror+ ${VZ_FLAGS} -out:${output} ${references} ${sources}
    DEPENDS ${sources} ${built}
    COMMENT "Compiling managed assembly ${name}"
    VERBATIM)
  if(NOT VZ_FOLDER)
    set_property(GLOBAL APPEND PROPERTY VZ_MANAGED_ASSEMBLIES ${name})
  endif()
  set_property(GLOBAL APPEND PROPERTY VZ_MANAGED_OUTPUTS ${output})
endfunction()

vz_managed_assembly(VuzadEngine.CoreModule.dll SOURCES managed/engine/CoreModule managed/engine/CoreModule/Events GENERATED ${VZ_BINDINGS_CS} FLAGS -unsafe)
vz_managed_assembly(VuzadEngine.dll SOURCES managed/engine/VuzadEngine REFERENCES VuzadEngine.CoreModule.dll)
# The animation and audio modules' managed faces, with their externs.
vz_managed_assembly(VuzadEngine.AnimationModule.dll SOURCES managed/engine/AnimationModule GENERATED ${VZ_BINDINGS_CS_AnimationModule}
  REFERENCES VuzadEngine.CoreModule.dll)
vz_managed_assembly(VuzadEngine.AudioModule.dll SOURCES managed/engine/AudioModule GENERATED ${VZ_BINDINGS_CS_AudioModule}
  REFERENCES VuzadEngine.CoreModule.dll)
# The video module's managed face (the video player's properties, commands and events), with its
# externs (the engine bodies come with the video subsystem).
vz_managed_assembly(VuzadEngine.VideoModule.dll SOURCES managed/engine/VideoModule GENERATED ${VZ_BINDINGS_CS_VideoModule}
  REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.AudioModule.dll)
# The text rendering module's managed faces (fonts, the text generator and the UI vertex
# records), with their externs.
vz_managed_assembly(VuzadEngine.TextRenderingModule.dll SOURCES managed/engine/TextRenderingModule GENERATED ${VZ_BINDINGS_CS_TextRenderingModule}
  REFERENCES VuzadEngine.CoreModule.dll)
# The UI module's managed faces (canvases, canvas groups and renderers, the rect utility), with
# their externs.
vz_managed_assembly(VuzadEngine.UIModule.dll SOURCES managed/engine/UIModule GENERATED ${VZ_BINDINGS_CS_UIModule}
  REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.TextRenderingModule.dll)
# The image-conversion and JSON modules' static classes, with their externs.
vz_managed_assembly(VuzadEngine.ImageConversionModule.dll SOURCES managed/engine/ImageConversionModule
  GENERATED ${VZ_BINDINGS_CS_ImageConversionModule} REFERENCES VuzadEngine.CoreModule.dll)
vz_managed_assembly(VuzadEngine.JSONSerializeModule.dll SOURCES managed/engine/JSONSerializeModule
  GENERATED ${VZ_BINDINGS_CS_JSONSerializeModule} REFERENCES VuzadEngine.CoreModule.dll)
# The immediate-mode GUI module's managed faces (the event record, styles and contents, the GUI
# utility), with their externs.
vz_managed_assembly(VuzadEngine.IMGUIModule.dll SOURCES managed/engine/IMGUIModule GENERATED ${VZ_BINDINGS_CS_IMGUIModule}
  REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.TextRenderingModule.dll)
# The physics, 2D physics, particle system and analytics modules' script faces, with their externs
# (the engine bodies come with those subsystems).
foreach(module PhysicsModule Physics2DModule ParticleSystemModule VuzadAnalyticsModule)
  vz_managed_assembly(VuzadEngine.${module}.dll SOURCES managed/engine/${module} GENERATED ${VZ_BINDINGS_CS_${module}}
    REFERENCES VuzadEngine.CoreModule.dll)
endforeach()
# The web request module's classes (requests, handlers, the asynchronous operation, the URL
# utilities and the legacy download class, which loads pictures), with their externs.
vz_managed_assembly(VuzadEngine.VuzadWebRequestModule.dll SOURCES managed/engine/VuzadWebRequestModule
  GENERATED ${VZ_BINDINGS_CS_VuzadWebRequestModule} REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.ImageConversionModule.dll)
# The social platform over Game Center: the platform class, its data classes and the records the
# native backend fills, with their externs.
vz_managed_assembly(VuzadEngine.GameCenterModule.dll SOURCES managed/engine/GameCenterModule
  GENERATED ${VZ_BINDINGS_CS_GameCenterModule} REFERENCES VuzadEngine.CoreModule.dll)
# The UI system's managed code.
vz_managed_assembly(VuzadEngine.UI.dll SOURCES managed/ui managed/ui/core managed/ui/layout managed/ui/events managed/ui/controls
  REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.TextRenderingModule.dll VuzadEngine.UIModule.dll VuzadEngine.AnimationModule.dll
             VuzadEngine.IMGUIModule.dll)
# The XR module's script faces: the input devices' connection events and the tracking events.
vz_managed_assembly(VuzadEngine.XRModule.dll SOURCES managed/engine/XRModule REFERENCES VuzadEngine.CoreModule.dll)
# The XR tests' recorder of those events.
vz_managed_assembly(XRTestFixture.dll SOURCES managed/tests/XR REFERENCES VuzadEngine.XRModule.dll)
# The legacy input module: the mouse-event sender its player-loop step calls.
vz_managed_assembly(VuzadEngine.InputLegacyModule.dll SOURCES managed/engine/InputLegacyModule REFERENCES VuzadEngine.CoreModule.dll)
# The safe-area fitters of canvases and cameras.
vz_managed_assembly(VuzadSafeArea.dll SOURCES app/plugins/safearea REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.UIModule.dll)
vz_managed_assembly(ScriptingRuntimeTests.dll SOURCES managed/tests
  REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.dll VuzadEngine.UI.dll VuzadSafeArea.dll VuzadEngine.AnimationModule.dll VuzadEngine.AudioModule.dll System.Numerics.dll
             VuzadEngine.UIModule.dll VuzadEngine.TextRenderingModule.dll VuzadEngine.ImageConversionModule.dll VuzadEngine.JSONSerializeModule.dll
             VuzadEngine.IMGUIModule.dll
             VuzadEngine.PhysicsModule.dll VuzadEngine.Physics2DModule.dll VuzadEngine.ParticleSystemModule.dll VuzadEngine.VuzadAnalyticsModule.dll
             VuzadEngine.VideoModule.dll FLAGS -unsafe)
# The callers of the texture, sprite, renderer, render-texture, image-conversion and JSON faces, and
# of graphics on a canvas and camera scripts over the engine's own classes, apart from the test
# assembly whose stand-in texture classes would hide the engine's.
vz_managed_assembly(AssetFaceTests.dll SOURCES managed/tests/AssetFaces
  REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.ImageConversionModule.dll VuzadEngine.JSONSerializeModule.dll
             VuzadEngine.UI.dll VuzadEngine.UIModule.dll VuzadEngine.TextRenderingModule.dll)
# Stand-ins of the module assemblies' classes that the module tables' rows are checked against.
vz_managed_assembly(ModuleTableFixtures.dll SOURCES managed/tests/ModuleTables)
# A script's use of the social platform, which the Game Center tests drive.
vz_managed_assembly(GameCenterTests.dll SOURCES managed/tests/GameCenter
  REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.GameCenterModule.dll)
# The scripts of the data builder's fixture content.
vz_managed_assembly(DataBuilderFixture.dll SOURCES managed/tests/DataBuilder
  REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.dll)
vz_managed_assembly(DataBuilderFaults.dll SOURCES managed/tests/DataBuilder/Faults
  REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.dll)
# The state machine behaviours of the data builder's controller fixture.
vz_managed_assembly(DataBuilderAnimationFixture.dll SOURCES managed/tests/DataBuilder/Animation
  REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.AnimationModule.dll VuzadEngine.dll)

# The behaviour of the player tests' touch fixture content.
vz_managed_assembly(PlayerTouchFixture.dll SOURCES managed/tests/Player
  REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.dll)
# The behaviours of the player tests' audio fixtures: the audio configuration changes they are told
# of, script filters, and a button that plays a source.
vz_managed_assembly(PlayerAudioFixture.dll SOURCES managed/tests/PlayerAudio
  REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.AudioModule.dll VuzadEngine.UI.dll)
# The script callers of the physics tests' bodies, colliders and queries.
vz_managed_assembly(PhysicsBindingChecks.dll SOURCES managed/tests/PhysicsBindings
  REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.PhysicsModule.dll)
# The behaviours of the player tests' physics fixtures: a body logging its collision messages, and a
# 2D body its script moves.
vz_managed_assembly(PlayerPhysicsFixture.dll SOURCES managed/tests/PlayerPhysics
  REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.PhysicsModule.dll VuzadEngine.Physics2DModule.dll)
# The behaviours of the player tests' UI fixtures: the tapped button's listener, the text on the built-in font.
vz_managed_assembly(PlayerUIFixture.dll SOURCES managed/tests/PlayerUI
  REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.UI.dll)

# The behaviour of the player tests' GUI fixture: a box style drawn in every GUI repaint.
vz_managed_assembly(PlayerGUIFixture.dll SOURCES managed/tests/PlayerGUI
  REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.IMGUIModule.dll)

# The behaviour of the player tests' director fixture: a graph of one scripted playable it plays.
vz_managed_assembly(PlayerDirectorFixture.dll SOURCES managed/tests/PlayerDirector
  REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.dll)

# The behaviours of the player tests' particle fixtures: one looks for the particle system beside it
# and logs the system's stop message, one logs where the shape-module systems of the scene emit.
vz_managed_assembly(PlayerParticleFixture.dll SOURCES managed/tests/PlayerParticles
  REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.ParticleSystemModule.dll)

# The keeper of the player tests' demo content.
vz_managed_assembly(PlayerDemoFixture.dll SOURCES managed/tests/Player/Demo
  REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.dll)

# The mail library: plain C# on the class library (System.dll), no engine assembly.
vz_managed_assembly(VuzadMail.dll SOURCES app/plugins/mail)
# Its test program runs under the mono launcher; it starts its own SMTP servers on 127.0.0.1.
vz_managed_assembly(VuzadMailTests.exe SOURCES app/plugins/mail/tests managed/testing REFERENCES VuzadMail.dll FLAGS -target:exe)
# The mail plug-in's engine face: the facade that shows a mail in the native composer or sends it
# in the background, and the dispatcher that runs the callbacks on the main thread.
vz_managed_assembly(VuzadMailFacade.dll SOURCES app/plugins/mail/facade REFERENCES VuzadEngine.CoreModule.dll VuzadMail.dll)
# The mail composer stand-in's managed half: writes the mails sent in the composer into the outbox.
vz_managed_assembly(VuzadMessageUI.dll SOURCES Platform/MessageUI/Managed REFERENCES VuzadEngine.CoreModule.dll VuzadMail.dll)
# The scripts of the player tests' mail fixtures: mails shown in the composer and sent over SMTP.
vz_managed_assembly(MailFixture.dll SOURCES app/plugins/mail/facade/fixture
  REFERENCES VuzadEngine.CoreModule.dll VuzadMail.dll VuzadMailFacade.dll)
# The mail plug-in's sample screen: the settings behaviour, the label tint and the popup menu; the
# player tests' fixture builds it from the default controls and reads what it does.
vz_managed_assembly(VuzadMailSettings.dll SOURCES app/plugins/mail/settings
  REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.UI.dll VuzadEngine.UIModule.dll VuzadEngine.TextRenderingModule.dll VuzadMail.dll VuzadMailFacade.dll)
vz_managed_assembly(MailSettingsFixture.dll SOURCES app/tests/MailSettings
  REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.UI.dll VuzadEngine.UIModule.dll VuzadEngine.TextRenderingModule.dll VuzadMail.dll VuzadMailFacade.dll
             VuzadMailSettings.dll)
# The managed half of MailWriterBench.
vz_managed_assembly(VuzadMailBench.dll SOURCES bench/managed REFERENCES VuzadMail.dll)
find_program(VZ_MONO mono REQUIRED)
add_test(NAME VuzadMailTests
  COMMAND ${VZ_MONO} --debug ${VZ_MANAGED_DIR}/VuzadMailTests.exe ${PROJECT_SOURCE_DIR}/app/plugins/mail/tests)

# The document picker's managed half, with its externs (bodies in the engine platform library),
# and the script of the player tests' fixture that exports through it.
vz_managed_assembly(VuzadDocumentPicker.dll SOURCES Platform/DocumentPicker/Managed GENERATED ${VZ_BINDINGS_CS_VuzadDocumentPicker}
  REFERENCES VuzadEngine.CoreModule.dll)
vz_managed_assembly(DocumentPickerFixture.dll SOURCES Platform/DocumentPicker/Managed/fixture
  REFERENCES VuzadEngine.CoreModule.dll VuzadDocumentPicker.dll)
# The script of the player tests' analytics fixture: prints the remote-settings notifications.
vz_managed_assembly(AnalyticsFixture.dll SOURCES managed/engine/VuzadAnalyticsModule/fixture
  REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.VuzadAnalyticsModule.dll)
# The tween kit stand-in; its test program steps the kit's clock on plain values under the mono
# launcher, and the player tests' fixture script runs it in the player.
vz_managed_assembly(VuzadTweenKit.dll SOURCES Platform/TweenKit REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.UI.dll)
vz_managed_assembly(VuzadTweenKitTests.exe SOURCES Platform/TweenKit/tests managed/testing
  REFERENCES VuzadTweenKit.dll VuzadEngine.CoreModule.dll FLAGS -target:exe)
add_test(NAME VuzadTweenKitTests COMMAND ${VZ_MONO} --debug ${VZ_MANAGED_DIR}/VuzadTweenKitTests.exe ${PROJECT_SOURCE_DIR}/Platform/TweenKit/tests)
vz_managed_assembly(TweenKitFixture.dll SOURCES Platform/TweenKit/fixture
  REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.UI.dll VuzadEngine.UIModule.dll VuzadEngine.TextRenderingModule.dll VuzadTweenKit.dll)
# The PDF writer stand-in: plain C# on the class library. Its test program checks the files with
# qpdf and renders them with pdftoppm; its JPEG fixtures come from cjpeg.
vz_managed_assembly(VuzadPdfWriter.dll SOURCES Platform/PdfWriter)
vz_managed_assembly(VuzadPdfWriterTests.exe SOURCES Platform/PdfWriter/tests managed/testing REFERENCES VuzadPdfWriter.dll FLAGS -target:exe)
add_test(NAME VuzadPdfWriterTests
  COMMAND ${VZ_MONO} --debug ${VZ_MANAGED_DIR}/VuzadPdfWriterTests.exe ${PROJECT_SOURCE_DIR}/Platform/PdfWriter/tests)

# The tween engine and the sample behaviours shipped beside it, and the probes that their player
# tests run on fixture scenes.
vz_managed_assembly(VuzadSamples.dll SOURCES app/samples/tween app/samples/behaviours/input app/samples/behaviours/controls
                    app/samples/behaviours/cameras app/samples/behaviours/effects
  REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.AudioModule.dll VuzadEngine.PhysicsModule.dll VuzadEngine.UI.dll)
# The small behaviours scenes attach: the link-button overlay over the immediate-mode GUI and the
# two tween starters.
vz_managed_assembly(VuzadHelpers.dll SOURCES app/plugins/helpers REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.IMGUIModule.dll VuzadSamples.dll)
vz_managed_assembly(VuzadSamplesTests.dll SOURCES app/samples/tests
  REFERENCES VuzadSamples.dll VuzadEngine.CoreModule.dll VuzadEngine.AudioModule.dll VuzadEngine.PhysicsModule.dll VuzadEngine.UI.dll
             VuzadHelpers.dll VuzadEngine.ParticleSystemModule.dll)

# The managed loops of TweenEngineBench.
vz_managed_assembly(VuzadSamplesBench.dll SOURCES bench/managed/samples REFERENCES VuzadSamples.dll VuzadEngine.CoreModule.dll)

# The app's scripts, and the test behaviours its player tests run on fixture scenes.
vz_managed_assembly(VuzadApp.dll SOURCES app/Shared app/Drawing app/Startup app/Storage app/Images app/Pages app/Export app/Menus app/Animation
                    app/Demonstration app/Video app/Library app/Mail app/Links
  REFERENCES VuzadEngine.CoreModule.dll VuzadEngine.dll VuzadEngine.ImageConversionModule.dll VuzadEngine.JSONSerializeModule.dll
             VuzadEngine.VuzadWebRequestModule.dll
             VuzadEngine.UI.dll VuzadEngine.UIModule.dll VuzadEngine.AnimationModule.dll VuzadEngine.IMGUIModule.dll VuzadEngine.AudioModule.dll
             VuzadEngine.VideoModule.dll VuzadPdfWriter.dll
             VuzadDocumentPicker.dll VuzadTweenKit.dll VuzadSafeArea.dll VuzadMail.dll VuzadMailFacade.dll FLAGS -unsafe)
vz_managed_assembly(VuzadAppTests.dll SOURCES app/tests
  REFERENCES VuzadApp.dll VuzadEngine.CoreModule.dll VuzadEngine.dll VuzadEngine.ImageConversionModule.dll VuzadEngine.UI.dll
             VuzadEngine.VuzadWebRequestModule.dll
             VuzadEngine.UIModule.dll VuzadEngine.JSONSerializeModule.dll VuzadEngine.AnimationModule.dll VuzadDocumentPicker.dll
             VuzadTweenKit.dll VuzadSafeArea.dll VuzadEngine.IMGUIModule.dll VuzadEngine.AudioModule.dll VuzadEngine.VideoModule.dll VuzadEngine.TextRenderingModule.dll
             VuzadMail.dll VuzadMailFacade.dll)

# The fuzz program of the remote feed's reader (run by the fuzz tests, cmake/Fuzz.cmake).
vz_managed_assembly(VuzadFeedListFuzz.exe SOURCES app/tests/fuzz REFERENCES VuzadApp.dll VuzadEngine.CoreModule.dll FLAGS -target:exe)

# The managed loops of AppScriptsBench and BookFilesBench.
vz_managed_assembly(VuzadAppBench.dll SOURCES bench/managed/app REFERENCES VuzadApp.dll VuzadEngine.CoreModule.dll VuzadEngine.dll
                    VuzadEngine.JSONSerializeModule.dll VuzadEngine.ImageConversionModule.dll VuzadPdfWriter.dll)

get_property(vz_managed_outputs GLOBAL PROPERTY VZ_MANAGED_OUTPUTS)
add_custom_target(VuzadManagedAssemblies ALL DEPENDS ${vz_managed_outputs})

# Executables that start the managed runtime need the assemblies and their folder; the test
# executables that do are marked MANAGED in their vz_subsystem.
function(vz_use_managed_assemblies target)
  if(TARGET ${target})
    add_dependencies(${target} VuzadManagedAssemblies)
    vz_test_paths(${target} VZ_MANAGED_DIR=${VZ_MANAGED_DIR})
  endif()
endfunction()
# The benchmarks are added after this file; attach once the whole tree is configured.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vz_use_managed_assemblies ScriptingBench)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vz_use_managed_assemblies LazyScriptCacheBench)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vz_use_managed_assemblies PhysicsScriptQueryBench)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vz_use_managed_assemblies ManagedFieldsBench)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vz_use_managed_assemblies ManagedFieldsSafeReadBench)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vz_use_managed_assemblies ScriptUpdateBench)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vz_use_managed_assemblies EventsBench)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vz_use_managed_assemblies ComponentBindingsBench)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vz_use_managed_assemblies TransformBindingsBench)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vz_use_managed_assemblies ManagedCoreBench)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vz_use_managed_assemblies UIRegistryBench)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vz_use_managed_assemblies UIGraphicBench)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vz_use_managed_assemblies UIEventsBench)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vz_use_managed_assemblies UIInputBench)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vz_use_managed_assemblies UIImageBench)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vz_use_managed_assemblies UILayoutBench)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vz_use_managed_assemblies IMGUILayoutBench)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vz_use_managed_assemblies TimeBindingsBench)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vz_use_managed_assemblies MailWriterBench)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vz_use_managed_assemblies JsonUtilityBench)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vz_use_managed_assemblies AppScriptsBench)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vz_use_managed_assemblies BookFilesBench)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vz_use_managed_assemblies TweenEngineBench)
