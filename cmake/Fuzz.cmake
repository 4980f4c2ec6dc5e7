# The archive reader's fuzz target, run for a bounded time as a test. It needs clang with
# libFuzzer; without it the test is left out.
find_program(VZ_FUZZ_CLANG clang++)
if(VZ_FUZZ_CLANG AND TARGET VuzadCore)
  add_test(NAME ArchiveReaderFuzz
    COMMAND ${PROJECT_SOURCE_DIR}/Runtime/VirtualFileSystem/fuzz/run_archive_fuzzer.sh
            ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/archive-fuzzer $<TARGET_FILE:VuzadCore> 20)
  set_tests_properties(ArchiveReaderFuzz PROPERTIES TIMEOUT 600 ENVIRONMENT "FUZZ_CXX=${VZ_FUZZ_CLANG}")
endif()
