# Test sources compiled in batches: the sources of a test executable are grouped by
# scripts/test-batches.py into batches of at most VZ_TEST_BATCH sources whose names cannot meet,
# and each batch is one generated unit that includes its sources (by their path in the tree, so
# that a clone in another folder generates the same unit and hits the compiler cache). Test code
# spends most of its compile time on the headers every source includes; a batch reads them once.
# Sources in no batch are compiled alone, as are all of them with VZ_TEST_BATCH below 2.
set(VZ_TEST_BATCH 8 CACHE STRING "Test sources per generated unit (below 2: every test source alone)")

# vz_batch_candidate(<target> <sources...>): the test executable's sources that may be batched.
function(vz_batch_candidate target)
  set_property(GLOBAL APPEND PROPERTY VZ_BATCH_TARGETS ${target})
  set_property(GLOBAL PROPERTY VZ_BATCH_SOURCES_${target} "${ARGN}")
endfunction()

# vz_batch_apply(): after every candidate is known, groups them all in one run of the script and
# gives each executable its batch units.
function(vz_batch_apply)
  get_property(targets GLOBAL PROPERTY VZ_BATCH_TARGETS)
  if(VZ_TEST_BATCH LESS 2 OR VZ_FUZZ_BUILD OR NOT targets)
    return()
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(folder ${CMAKE_BINARY_DIR}/Batches)
  set(list "")
  foreach(target ${targets})
    # The candidates still among the executable's sources (a library's file list may move a test
    # to another executable after naming it), in the executable's order.
    get_property(candidates GLOBAL PROPERTY VZ_BATCH_SOURCES_${target})
    get_target_property(sources ${target} SOURCES)
    set(kept "")
    foreach(source ${sources})
      if(source IN_LIST candidates)
        list(APPEND kept ${source})
      endif()
    endforeach()
    list(JOIN kept ";" joined)
    string(APPEND list "${target};${joined}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${folder}/targets.txt CONTENT "${list}" @ONLY)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/test-batches.py ${VZ_TEST_BATCH} ${PROJECT_SOURCE_DIR}
                          ${folder}/targets.txt ${folder}/batches.cmake
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Grouping the test sources into batches failed")
  endif()
  include(${folder}/batches.cmake)
  file(GLOB stale ${folder}/*.cpp)
  foreach(target ${targets})
    get_target_property(sources ${target} SOURCES)
    set(index 0)
    foreach(batch ${VZ_BATCHES_${target}})
      string(REPLACE "|" ";" members "${batch}")
      set(content "// Generated: the test sources of one batch.\n")
      foreach(member ${members})
        file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${member})
        string(APPEND content "#include \"${path}\"\n")
      endforeach()
      math(EXPR index "${index} + 1")
      set(unit ${folder}/${target}_${index}.cpp)
      file(CONFIGURE OUTPUT ${unit} CONTENT "${content}" @ONLY)
      list(REMOVE_ITEM stale ${unit})
      # The unit takes the place of its first source, so that the executable's units keep the
      # sources' order.
      list(GET members 0 first)
      list(FIND sources ${first} at)
      list(INSERT sources ${at} ${unit})
      list(REMOVE_ITEM sources ${members})
      # A type of a source's unnamed namespace used by a class of a later source of the same unit
      # is what the unit is made for, not a fault.
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        set_source_files_properties(${unit} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
      endif()
    endforeach()
    set_property(TARGET ${target} PROPERTY SOURCES ${sources})
  endforeach()
  # Units of batches that no longer exist.
  if(stale)
    file(REMOVE ${stale})
  endif()
endfunction()
