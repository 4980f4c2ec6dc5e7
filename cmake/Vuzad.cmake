# vz_subsystem(<name> DIRS <dirs...> [DEPS <libraries...>] [LIBS <libs...>] [TEST_DIRS <dirs...>]
#              [TEST_SUPPORT <files...>] [TEST_DEPS <targets...>] [MANAGED])
# One static library per subsystem from every .cpp under DIRS (relative to the current source
# folder) except the test sources (*Tests.cpp, *TestSupport.cpp), and one test executable
# <name>Tests from the test sources plus the shared test main, registered with CTest as one test.
#  DEPS          the library below this one (the stack is one-way: a library names only the one
#                below it, and reaches the lower ones through it)
#  LIBS          outside libraries
#  TEST_DIRS     folders of test code that belongs to this library's layer but is built elsewhere
#                (the shared test main); only the layer check reads them
#  TEST_SUPPORT  test sources that other test executables share (test classes, environments): they
#                form the object library <name>TestSupport, which the test executable links
#  TEST_DEPS     what the test executable links beyond the library: a higher library its tests
#                need, or another library's <name>TestSupport
#  MANAGED       the tests start the managed runtime: the executable gets the managed assemblies
# The layer check (scripts/check-layers.sh) reads the libraries in the order they are declared,
# lowest first, from <build>/layers.txt.
function(vz_subsystem name)
  cmake_parse_arguments(VZ "MANAGED" "" "DIRS;LIBS;DEPS;TEST_DIRS;TEST_SUPPORT;TEST_DEPS" ${ARGN})
  set(sources "")
  set(tests "")
  set(folders "")
  foreach(dir ${VZ_DIRS})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
    list(APPEND folders ${folder})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
    foreach(f ${found})
      if(f MATCHES "(Tests|TestSupport)\\.cpp$")
        list(APPEND tests ${f})
      else()
        list(APPEND sources ${f})
      endif()
    endforeach()
  endforeach()
  foreach(dir ${VZ_TEST_DIRS})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
    list(APPEND folders ${folder})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${VZ_DEPS} ${VZ_LIBS})
  # The linker's proof that the library needs nothing above it: every object of the library,
  # linked into an empty program with only the libraries below it, leaves no symbol unresolved.
  add_executable(${name}LinkCheck ${VZ_LINK_CHECK_MAIN})
  target_link_libraries(${name}LinkCheck PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")

  set(ceiling ${name})
  foreach(dep ${VZ_TEST_DEPS})
    if(NOT dep MATCHES "TestSupport$")
      set(ceiling ${dep})
    endif()
  endforeach()
  vz_layer(${name} ${ceiling} ${folders})

  if(VZ_TEST_SUPPORT)
    set(support "")
    foreach(f ${VZ_TEST_SUPPORT})
      list(APPEND support ${CMAKE_CURRENT_SOURCE_DIR}/${f})
    endforeach()
    list(REMOVE_ITEM tests ${support})
    add_library(${name}TestSupport OBJECT ${support})
    target_link_libraries(${name}TestSupport PUBLIC ${name} GTest::gtest GTest::gmock)
    list(PREPEND VZ_TEST_DEPS ${name}TestSupport)
  endif()
  if(tests)
    add_executable(${name}Tests ${tests})
    target_link_libraries(${name}Tests PRIVATE ${VZ_TEST_DEPS} ${name} VuzadTestMain GTest::gtest GTest::gmock)
    # Beside each other in the build folder, as one bundle.
    set_target_properties(${name}Tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    if(VZ_MANAGED)
      vz_use_managed_assemblies(${name}Tests)
    endif()
    # One process per executable: the tests share one start-up, and a failing run still lists
    # the failing tests in gtest's summary.
    add_test(NAME ${name}Tests COMMAND ${name}Tests --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name}Tests PROPERTIES TIMEOUT 600)
  endif()
endfunction()

# The program of the link checks: it does nothing; they are built, never run.
set(VZ_LINK_CHECK_MAIN ${CMAKE_BINARY_DIR}/LinkCheckMain.cpp)
file(CONFIGURE OUTPUT ${VZ_LINK_CHECK_MAIN} CONTENT "int main()\n{\n    return 0;\n}\n")

# The test entry of every test executable (Runtime/Testing/TestMain.cpp), built once.
function(vz_test_main)
  add_library(VuzadTestMain OBJECT ${PROJECT_SOURCE_DIR}/Runtime/Testing/TestMain.cpp)
  target_link_libraries(VuzadTestMain PUBLIC VuzadCore GTest::gtest)
endfunction()

# vz_layer(<library> <test ceiling> <folders...>): the next library up the stack for the layer
# check, with the highest library its tests link and its source folders (relative to the tree).
function(vz_layer name ceiling)
  list(JOIN ARGN " " folders)
  set_property(GLOBAL APPEND_STRING PROPERTY VZ_LAYERS "${name} $<TARGET_FILE:${name}> ${ceiling} ${folders}\n")
endfunction()

# <build>/layers.txt: one line per library, lowest first: name, archive, the highest library its
# test executable links, and its source folders.
function(vz_write_layers)
  get_property(layers GLOBAL PROPERTY VZ_LAYERS)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layers.txt CONTENT "${layers}")
endfunction()
