include(${CMAKE_CURRENT_LIST_DIR}/PathClaims.cmake)

# vz_subsystem(<name> DIRS <dirs...> [FILES <files...>] [DEPS <libraries...>] [LIBS <libs...>]
#              [TEST_DIRS <dirs...>] [TEST_SUPPORT <files...>] [TEST_DEPS <targets...>] [MANAGED])
# One static library per subsystem from every .cpp under DIRS (relative to the current source
# folder) except the test sources (*Tests.cpp, *TestSupport.cpp), and one test executable
# <name>Tests from the test sources plus the shared test main, registered with CTest by
# vz_add_gtest.
#  FILES         single files (sources and headers) of a folder that another library holds; a
#                folder or file an earlier library holds is left out of a later one's DIRS (a
#                higher library's files in a lower one's folder are claimed before the lower one
#                is declared, vz_claim_paths); their tests are added to the test executable apart
#  DEPS          the libraries below this one that it uses (the stack is one-way: a library may
#                use what its DEPS name and, through them, what theirs name, and nothing else)
#  LIBS          outside libraries and host kits (a kit named here may be used like a DEPS library)
#  TEST_DIRS     folders of test code that belongs to this library's layer but is built elsewhere
#                (the shared test main); only the layer check reads them
#  TEST_SUPPORT  test sources that other test executables share (test classes, environments): they
#                form the object library <name>TestSupport, which the test executable links
#  TEST_DEPS     what the test executable links beyond the library: a higher library its tests
#                need, or another library's <name>TestSupport
#  MANAGED       the tests start the managed runtime: the executable gets the managed assemblies
# The layer check (scripts/check-layers.py) reads the libraries, their DEPS, the generated sources
# they compile and their test executables from <build>/layers.txt.
function(vz_subsystem name)
  cmake_parse_arguments(VZ "MANAGED" "" "DIRS;FILES;LIBS;DEPS;TEST_DIRS;TEST_SUPPORT;TEST_DEPS" ${ARGN})
  set(sources "")
  set(tests "")
  set(folders "")
  get_property(claimed GLOBAL PROPERTY VZ_CLAIMED_PATHS)
  foreach(dir ${VZ_DIRS})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
    list(APPEND folders ${folder})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
    foreach(f ${found})
      set(taken FALSE)
      foreach(path ${claimed})
        string(FIND "${f}" "${path}/" at)
        if(f STREQUAL path OR at EQUAL 0)
          set(taken TRUE)
        endif()
      endforeach()
      if(taken)
        continue()
      elseif(f MATCHES "(Tests|TestSupport)\\.cpp$")
        list(APPEND tests ${f})
      else()
        list(APPEND sources ${f})
      endif()
    endforeach()
    vz_claim_paths(${name} ${dir})
  endforeach()
  foreach(f ${VZ_FILES})
    file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${f})
    list(APPEND folders ${path})
    if(f MATCHES "\\.cpp$")
      list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/${f})
    endif()
    vz_claim_paths(${name} ${f})
  endforeach()
  foreach(dir ${VZ_TEST_DIRS})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
    list(APPEND folders ${folder})
    vz_claim_paths(${name} ${dir})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${VZ_DEPS} ${VZ_LIBS})
  vz_flag_libraries(flag_libs ${VZ_DEPS} ${VZ_LIBS})
  set_property(TARGET ${name} PROPERTY VZ_FLAG_LIBRARIES "${flag_libs}")
  vz_precompile_headers(${name} LIBRARY ${flag_libs})
  # The linker's proof that the library needs nothing above it: every object of the library,
  # linked into an empty program with only the libraries below it, leaves no symbol unresolved.
  add_executable(${name}LinkCheck ${VZ_LINK_CHECK_MAIN})
  target_link_libraries(${name}LinkCheck PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")

  vz_layer(${name} DEPS ${VZ_DEPS} ${VZ_LIBS} FOLDERS ${folders})

  if(VZ_TEST_SUPPORT)
    set(support "")
    foreach(f ${VZ_TEST_SUPPORT})
      list(APPEND support ${CMAKE_CURRENT_SOURCE_DIR}/${f})
    endforeach()
    list(REMOVE_ITEM tests ${support})
    add_library(${name}TestSupport OBJECT ${support})
    vz_test_compile_options(${name}TestSupport)
    target_link_libraries(${name}TestSupport PUBLIC ${name} GTest::gtest GTest::gmock)
    set_property(TARGET ${name}TestSupport PROPERTY VZ_FLAG_LIBRARIES "${flag_libs}")
    vz_layer_tests(${name}TestSupport ${name})
    list(PREPEND VZ_TEST_DEPS ${name}TestSupport)
  endif()
  if(tests)
    set(managed "")
    if(VZ_MANAGED)
      set(managed MANAGED)
    endif()
    vz_test_executable(${name}Tests ${name} SOURCES ${tests} DEPS ${VZ_TEST_DEPS} ${managed})
  endif()
endfunction()

# vz_test_executable(<target> <library> SOURCES <sources...> [DEPS <targets...>] [MANAGED]): a test
# executable of the library's tests (absolute paths) over the shared test main, linking DEPS
# beyond the library, registered with CTest by vz_add_gtest and with the layer check as the
# library's. A library's tests are <library>Tests; a part of them that needs a test environment
# of its own is a <library><Part>Tests.
function(vz_test_executable target library)
  cmake_parse_arguments(VZ "MANAGED" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${VZ_SOURCES})
  vz_test_compile_options(${target})
  target_link_libraries(${target} PRIVATE ${VZ_DEPS} ${library} VuzadTestMain GTest::gtest GTest::gmock)
  vz_flag_libraries(flag_libs ${VZ_DEPS} ${library})
  vz_precompile_headers(${target} TESTS ${flag_libs})
  vz_skip_precompiled_headers(${VZ_SOURCES})
  set(batchable ${VZ_SOURCES})
  foreach(source ${VZ_PCH_SKIPPED_SOURCES})
    list(REMOVE_ITEM batchable ${PROJECT_SOURCE_DIR}/${source})
  endforeach()
  vz_batch_candidate(${target} ${batchable})
  # Beside each other in the build folder, as one bundle.
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  if(VZ_MANAGED)
    vz_use_managed_assemblies(${target})
  endif()
  # One process per executable while its tests are short (they share one start-up), one per
  # suite once they are long (cmake/TestEntries.cmake).
  vz_add_gtest(${target} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  vz_layer_tests(${target} ${library} ${VZ_DEPS})
endfunction()

# Test code is compiled at -O1 in optimised builds: it runs briefly and mostly once, and at -O3
# its many small bodies cost about as much to compile as the libraries they test. The libraries
# under test keep the build type's flags. -Og rather than -O1: at -O1 GCC 12 reports false
# out-of-bounds copies inside std::string's own code.
set(VZ_TEST_OPTIMIZATION "-Og" CACHE STRING "Optimisation level of test code in Release builds")
function(vz_test_compile_options target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:${VZ_TEST_OPTIMIZATION}>)
endfunction()

# vz_test_paths(<target> <NAME=value>...): the paths a test or benchmark program reads at run time
# (the player, content folders, the managed assemblies, fixtures) as macros of a generated header,
# "VzTestPaths.h", that only the units reading them include. Compile definitions would make every
# unit of the target differ between two clones of the tree; this way a build in another folder
# misses the compiler cache only in those units. Values may hold generator expressions.
function(vz_test_paths target)
  get_property(have TARGET ${target} PROPERTY VZ_TEST_PATHS SET)
  set_property(TARGET ${target} APPEND PROPERTY VZ_TEST_PATHS ${ARGN})
  if(NOT have)
    target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/TestPaths/${target})
    # A deferred call reads its arguments when it runs: the target's name is written in now.
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL vz_write_test_paths [[${target}]])")
  endif()
endfunction()
function(vz_write_test_paths target)
  get_property(items TARGET ${target} PROPERTY VZ_TEST_PATHS)
  set(text "// Written by the build: the paths this program reads at run time.\n#pragma once\n")
  foreach(item IN LISTS items)
    string(FIND "${item}" "=" eq)
    string(SUBSTRING "${item}" 0 ${eq} name)
    math(EXPR start "${eq} + 1")
    string(SUBSTRING "${item}" ${start} -1 value)
    string(APPEND text "#define ${name} \"${value}\"\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/TestPaths/${target}/VzTestPaths.h CONTENT "${text}")
endfunction()

# The program of the link checks: it does nothing; they are built, never run.
set(VZ_LINK_CHECK_MAIN ${CMAKE_BINARY_DIR}/LinkCheckMain.cpp)
file(CONFIGURE OUTPUT ${VZ_LINK_CHECK_MAIN} CONTENT "int main()\n{\n    return 0;\n}\n")

# The test entry of every test executable (Runtime/Testing/TestMain.cpp), built once.
function(vz_test_main)
  add_library(VuzadTestMain OBJECT ${PROJECT_SOURCE_DIR}/Runtime/Testing/TestMain.cpp)
  vz_test_compile_options(VuzadTestMain)
  target_link_libraries(VuzadTestMain PUBLIC VuzadCore GTest::gtest)
endfunction()

# vz_layer(<library> [DEPS <libraries...>] FOLDERS <folders...>): a library for the layer check:
# its archive, the libraries it may use (those of DEPS the check knows: libraries declared before
# it, so that outside libraries can be passed along), its source folders (relative to the tree),
# the generated sources it compiles and every source it compiles (the README check,
# scripts/check-readmes.py, reads which library builds each unit).
function(vz_layer name)
  cmake_parse_arguments(VZ "" "" "DEPS;FOLDERS" ${ARGN})
  get_property(known GLOBAL PROPERTY VZ_LAYER_LIBRARIES)
  set(deps "")
  foreach(dep ${VZ_DEPS})
    if(dep IN_LIST known)
      list(APPEND deps ${dep})
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VZ_LAYER_LIBRARIES ${name})
  list(JOIN deps " " deps)
  list(JOIN VZ_FOLDERS " " folders)
  set(generated "$<FILTER:$<TARGET_PROPERTY:${name},SOURCES>,INCLUDE,^${VZ_GENERATED_DIR}/>")
  set(compiled "$<TARGET_PROPERTY:${name},SOURCE_DIR> $<JOIN:$<TARGET_PROPERTY:${name},SOURCES>, >")
  set_property(GLOBAL APPEND_STRING PROPERTY VZ_LAYERS
               "library ${name} $<TARGET_FILE:${name}> ${folders}\ndeps ${name} ${deps}\ngenerated ${name} $<JOIN:${generated}, >\nsources ${name} ${compiled}\n")
endfunction()

# vz_layer_tests(<target> <linked...>): a test executable (or test-support object library) for the
# layer check: the libraries it links (a <name>TestSupport stands for <name>; the first is the
# library whose tests it holds when the target's name starts with it), its sources as they
# are when the build is generated (batch units included) and the folder relative sources start in.
function(vz_layer_tests target)
  set(linked "")
  foreach(item ${ARGN})
    string(REGEX REPLACE "TestSupport$" "" item ${item})
    list(APPEND linked ${item})
  endforeach()
  list(JOIN linked " " linked)
  set_property(GLOBAL APPEND_STRING PROPERTY VZ_LAYERS
               "tests ${target} ${linked}\ntestsources ${target} $<JOIN:$<TARGET_PROPERTY:${target},SOURCES>, >\ntestdir ${target} $<TARGET_PROPERTY:${target},SOURCE_DIR>\n")
endfunction()

# <build>/layers.txt: one line per fact, lowest library first: "library <name> <archive>
# <folders...>", "deps <name> <libraries...>", "generated <name> <sources...>", "sources <name>
# <folder> <sources...>" (every source the library compiles, relative ones starting in the
# folder), "tests <target> <libraries...>", "testsources <target> <sources...>" and "testdir
# <target> <folder>"; cmake/Fuzz.cmake adds "fuzz <target> <library>" for the fuzz targets.
# Written once the whole tree is read, so that test executables declared after the call (the
# player's) are in it too.
function(vz_write_layers)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vz_write_layers_now)
endfunction()
function(vz_write_layers_now)
  get_property(layers GLOBAL PROPERTY VZ_LAYERS)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layers.txt CONTENT "${layers}")
endfunction()

# Precompiled headers: the standard headers most units include, and GoogleTest for the tests,
# parsed once per group of targets instead of once per unit. GCC uses a precompiled header only
# under the flags it was made with (position-independent code, macros such as the managed
# runtime's -D_REENTRANT), so each group gets one: the libraries (-fPIC) and the test executables
# (-fPIE), split by the outside libraries that bring compile flags (a target given compile options
# of its own needs a group of its own: GCC rejects the header under other macros and may crash
# under another optimisation level). A small target of its own makes each, so that the targets
# reusing it wait only for the header. No engine header is
# precompiled: a change to one rebuilds only its includers, and every source still includes what
# it uses (the fuzz tree, built without precompiled headers, and CMAKE_DISABLE_PRECOMPILE_HEADERS
# check that).
set(VZ_PCH_HEADERS
  <algorithm> <atomic> <bit> <climits> <cmath> <concepts> <cstdarg> <cstddef> <cstdint> <cstdio>
  <cstdlib> <cstring> <ctime> <functional> <initializer_list> <map> <new> <set> <thread> <tuple>
  <type_traits> <utility> <vector> <emmintrin.h> <semaphore.h>)
set(VZ_TEST_PCH_HEADERS ${VZ_PCH_HEADERS} <gtest/gtest.h>)
# Units built without them: with the precompiled header GCC 12 inlines std::string's operator+
# differently in these and then reports a false out-of-bounds copy (-Warray-bounds).
set(VZ_PCH_SKIPPED_SOURCES Runtime/Logging/LogAssertTests.cpp)

# ccache caches units compiled with a precompiled header only when told that it cannot see the
# header's macros or time stamps through it.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  list(FIND CMAKE_CXX_COMPILER_LAUNCHER env at)
  if(at GREATER_EQUAL 0)
    math(EXPR at "${at} + 1")
    list(INSERT CMAKE_CXX_COMPILER_LAUNCHER ${at} CCACHE_SLOPPINESS=pch_defines,time_macros)
  else()
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros
        ${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
endif()

# vz_skip_precompiled_headers(<sources...>): those of the sources in VZ_PCH_SKIPPED_SOURCES are
# compiled without the precompiled header.
function(vz_skip_precompiled_headers)
  foreach(source ${VZ_PCH_SKIPPED_SOURCES})
    if(${PROJECT_SOURCE_DIR}/${source} IN_LIST ARGN)
      set_source_files_properties(${PROJECT_SOURCE_DIR}/${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# vz_flag_libraries(<out> <libraries...>): the outside libraries that bring compile options or
# definitions to users of the given ones: recorded on our own libraries (VZ_FLAG_LIBRARIES), read
# from the usage requirements of outside ones.
function(vz_flag_libraries out)
  set(found "")
  foreach(lib ${ARGN})
    if(NOT TARGET ${lib})
      continue()
    endif()
    get_target_property(recorded ${lib} VZ_FLAG_LIBRARIES)
    if(NOT recorded STREQUAL "recorded-NOTFOUND")
      list(APPEND found ${recorded})
      continue()
    endif()
    foreach(property INTERFACE_COMPILE_OPTIONS INTERFACE_COMPILE_DEFINITIONS)
      get_target_property(value ${lib} ${property})
      if(value)
        list(APPEND found ${lib})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES found)
  list(SORT found)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# vz_precompile_headers(<target> LIBRARY|TESTS <flag libraries...>): the target uses its group's
# precompiled header, made by VuzadLibraryPch<n> or VuzadTestPch<n> on first use. Left out in the
# fuzz tree.
function(vz_precompile_headers target kind)
  if(VZ_FUZZ_BUILD)
    return()
  endif()
  set(flag_libs ${ARGN})
  if(kind STREQUAL "TESTS")
    list(APPEND flag_libs GTest::gtest)
    list(REMOVE_DUPLICATES flag_libs)
    list(SORT flag_libs)
  endif()
  string(MD5 key "${kind};${flag_libs}")
  get_property(owner GLOBAL PROPERTY VZ_PCH_OWNER_${key})
  if(NOT owner)
    get_property(count GLOBAL PROPERTY VZ_PCH_COUNT_${kind})
    if(NOT count)
      set(count 0)
    endif()
    math(EXPR count "${count} + 1")
    set_property(GLOBAL PROPERTY VZ_PCH_COUNT_${kind} ${count})
    if(kind STREQUAL "TESTS")
      set(owner VuzadTestPch${count})
    else()
      set(owner VuzadLibraryPch${count})
    endif()
    if(kind STREQUAL "TESTS")
      add_executable(${owner} ${VZ_LINK_CHECK_MAIN})
      vz_test_compile_options(${owner})
      target_precompile_headers(${owner} PRIVATE ${VZ_TEST_PCH_HEADERS})
    else()
      add_library(${owner} OBJECT ${VZ_LINK_CHECK_MAIN})
      target_precompile_headers(${owner} PRIVATE ${VZ_PCH_HEADERS})
    endif()
    target_link_libraries(${owner} PRIVATE ${flag_libs})
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      # Without the header's time stamp in it, a header restored by ccache into a fresh build
      # folder (where the header is newer) is still valid.
      target_compile_options(${owner} PRIVATE -Xclang -fno-pch-timestamp)
    endif()
    set_property(GLOBAL PROPERTY VZ_PCH_OWNER_${key} ${owner})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
endfunction()

# vz_use_rapidjson(<target> <PUBLIC|PRIVATE>): RapidJSON's headers for a target that parses or
# prints JSON, with the settings its code needs under clang and the sanitizers; PUBLIC passes the
# settings on to the target's users, PRIVATE keeps them to the target (a low library whose users
# do not compile RapidJSON code).
find_path(VZ_RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
function(vz_use_rapidjson target scope)
  target_include_directories(${target} SYSTEM PUBLIC ${VZ_RAPIDJSON_INCLUDE_DIR})
  # RapidJSON's member-iterator comparisons predate C++20's reversed operators; clang flags each use.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} ${scope} -Wno-ambiguous-reversed-operator)
  endif()
  # RapidJSON 1.1 adds offsets to its parse stack's pointers before the stack exists (null plus an
  # offset); under the undefined-behaviour sanitizer that check is off for the code that parses JSON.
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*undefined")
    target_compile_options(${target} ${scope} -fno-sanitize=pointer-overflow)
  endif()
endfunction()
