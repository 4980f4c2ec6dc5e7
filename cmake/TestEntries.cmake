# The CTest entries of a GoogleTest executable, written after each link of the executable (or a
# change of the measured seconds) from the tests it lists (--gtest_list_tests), so that tests and suites added to it need no list.
#
# vz_add_gtest(<target> [SHARDS] [WHOLE <suites...>] [ARGS <arguments...>]
#              [WORKING_DIRECTORY <dir>] [PROPERTIES <properties...>])
#  An executable whose tests take longer than VZ_TEST_ENTRY_SECONDS in all (by the estimates
#  below) gets one entry per suite, "<target>.<Suite>"; else one entry, "<target>". With SHARDS
#  (tests that each run alone, such as the player-launching ones) a suite longer than that is
#  cut into shards of consecutive tests, "<target>.<Suite>.<n>", each within
#  VZ_TEST_ENTRY_SECONDS where its tests allow; a suite named in WHOLE stays in one entry (its
#  tests share one process's state, such as an engine started once).
#  Each entry's TIMEOUT catches a hang, not a slow machine: ten times its estimate, at least
#  VZ_TEST_MIN_TIMEOUT and at most VZ_TEST_MAX_TIMEOUT (a machine loaded at five times its cores
#  runs an entry about five times slower and passes; a hang still ends well inside a CI job's
#  time), times VZ_TEST_TIMEOUT_FACTOR; its COST is the estimate, so that CTest starts the long
#  entries first.
#  PROPERTIES are further test properties of every entry (as vz_test_properties takes them).
#
# The estimates are the seconds in cmake/TestSeconds.txt (scripts/test-seconds.sh measures them:
# each test, suite or executable alone, the larger of its processor and wall seconds, which is
# about what it takes on 2 cores with another entry beside it). A test it does not list is given
# its suite's share or its executable's mean; an executable none of whose tests it lists is one
# entry with the time-out VZ_TEST_UNMEASURED_TIMEOUT.
set(VZ_TEST_ENTRY_SECONDS 60 CACHE STRING "Seconds of tests above which a test executable is split into several CTest entries")
set(VZ_TEST_MIN_TIMEOUT 600 CACHE STRING "Smallest time-out of a CTest entry of a test executable, in seconds")
set(VZ_TEST_MAX_TIMEOUT 1800 CACHE STRING "Largest time-out of a CTest entry of a test executable before VZ_TEST_TIMEOUT_FACTOR, in seconds")
set(VZ_TEST_UNMEASURED_TIMEOUT 600 CACHE STRING "Time-out of the one CTest entry of a test executable none of whose tests is measured")
set(VZ_TEST_TIMEOUT_FACTOR 1 CACHE STRING "Whole factor on every time-out of the test executables' CTest entries (the sanitizer builds run slower)")
set(VZ_TEST_SECONDS_FILE ${CMAKE_CURRENT_LIST_DIR}/TestSeconds.txt)
set(VZ_TEST_ENTRIES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TestEntriesWrite.cmake)

function(vz_add_gtest target)
  cmake_parse_arguments(VZ "SHARDS" "WORKING_DIRECTORY" "WHOLE;ARGS;PROPERTIES" ${ARGN})
  if(NOT VZ_WORKING_DIRECTORY)
    set(VZ_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(folder ${CMAKE_BINARY_DIR}/TestEntries)
  set(entries ${folder}/${target}.cmake)
  # Mesa's software rasteriser draws on one thread: the entries run side by side, and a thread per
  # processor in each costs a fifth more processor time for the same pictures. The managed runtime
  # does not try to run a debugger on the crashes that death tests cause (it would leave its
  # command files in the temporary folder).
  set_property(TARGET ${target} PROPERTY VZ_TEST_PROPERTIES "")
  set_property(TARGET ${target} PROPERTY VZ_TEST_ENVIRONMENT LP_NUM_THREADS=1 MONO_DEBUG=no-gdb-backtrace)
  set_property(TARGET ${target} PROPERTY VZ_TEST_ENVIRONMENT_MODIFICATION "")
  if(VZ_PROPERTIES)
    vz_test_properties(${target} ${VZ_PROPERTIES})
  endif()
  set(settings ${folder}/${target}-settings.cmake)
  list(JOIN VZ_WHOLE "," whole)
  list(JOIN VZ_ARGS "," arguments)
  # Written when CMake generates the build (after every vz_test_properties call), and only when
  # changed: the entries are written again after a change.
  string(CONCAT text
       "set(vz_name [==[${target}]==])\n"
       "set(vz_working_directory [==[${VZ_WORKING_DIRECTORY}]==])\n"
       "set(vz_properties [==[ ENVIRONMENT [=[$<TARGET_PROPERTY:${target},VZ_TEST_ENVIRONMENT>]=]"
       " ENVIRONMENT_MODIFICATION [=[$<TARGET_PROPERTY:${target},VZ_TEST_ENVIRONMENT_MODIFICATION>]=]"
       "$<TARGET_PROPERTY:${target},VZ_TEST_PROPERTIES>]==])\n"
       "set(vz_whole [==[${whole}]==])\n"
       "set(vz_arguments [==[${arguments}]==])\n"
       "set(vz_shards ${VZ_SHARDS})\n"
       "set(vz_entry_seconds ${VZ_TEST_ENTRY_SECONDS})\n"
       "set(vz_min_timeout ${VZ_TEST_MIN_TIMEOUT})\n"
       "set(vz_max_timeout ${VZ_TEST_MAX_TIMEOUT})\n"
       "set(vz_unmeasured_timeout ${VZ_TEST_UNMEASURED_TIMEOUT})\n"
       "set(vz_timeout_factor ${VZ_TEST_TIMEOUT_FACTOR})\n"
       "set(vz_seconds_file [==[${VZ_TEST_SECONDS_FILE}]==])\n")
  file(GENERATE OUTPUT ${settings} CONTENT "${text}")
  add_custom_command(OUTPUT ${entries}
    COMMAND ${CMAKE_COMMAND} -DVZ_EXECUTABLE=$<TARGET_FILE:${target}> -DVZ_SETTINGS=${settings} -DVZ_OUTPUT=${entries}
            -P ${VZ_TEST_ENTRIES_SCRIPT}
    DEPENDS ${target} ${settings} ${VZ_TEST_SECONDS_FILE} ${VZ_TEST_ENTRIES_SCRIPT}
    WORKING_DIRECTORY ${VZ_WORKING_DIRECTORY}
    COMMENT "Listing the tests of ${target} into CTest entries"
    VERBATIM)
  add_custom_target(${target}Entries ALL DEPENDS ${entries})
  # An executable not built yet shows as one entry that fails.
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${target}-include.cmake)
  file(WRITE ${include}
       "if(EXISTS [==[${entries}]==])\n  include([==[${entries}]==])\n"
       "else()\n  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# vz_test_properties(<target> <PROPERTY> <value...> ...): test properties of every CTest entry of a
# test executable that vz_add_gtest registered (ENVIRONMENT, ENVIRONMENT_MODIFICATION, LABELS, ...;
# a list value is given as one list; ENVIRONMENT and ENVIRONMENT_MODIFICATION add to the entries'
# lists). A word of capitals and underscores starts a property.
function(vz_test_properties target)
  get_property(text TARGET ${target} PROPERTY VZ_TEST_PROPERTIES)
  set(value "")
  set(property "")
  foreach(item ${ARGN} VZ_END)
    if(item MATCHES "^[A-Z_]+$")
      if(property MATCHES "^ENVIRONMENT(_MODIFICATION)?$")
        set_property(TARGET ${target} APPEND PROPERTY VZ_TEST_${property} ${value})
      elseif(property)
        string(APPEND text " ${property} [=[${value}]=]")
      endif()
      set(property ${item})
      set(value "")
    elseif(value STREQUAL "")
      set(value "${item}")
    else()
      string(APPEND value ";${item}")
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY VZ_TEST_PROPERTIES "${text}")
endfunction()
