# Test helpers shared by every folder.
#
# lab_add_qt_tests(<folder-prefix> TESTS <names...> LIBS <libs...> [LABELS <labels...>])
# adds one QtTest executable <folder-prefix>_<name> for each tests/<name>.cpp of
# the calling folder, named here one by one; each runs under the offscreen
# platform in a fresh temporary current folder made by the test itself, and
# links the shared test machinery (testing/, labtesting).
function(lab_add_qt_tests prefix)
  cmake_parse_arguments(ARG "" "" "TESTS;LIBS;LABELS" ${ARGN})
  if(NOT ARG_TESTS)
    message(FATAL_ERROR "lab_add_qt_tests(${prefix}): no TESTS named")
  endif()
  foreach(name IN LISTS ARG_TESTS)
    set(target ${prefix}_${name})
    add_executable(${target} ${CMAKE_CURRENT_SOURCE_DIR}/tests/${name}.cpp)
    # QFINDTESTDATA resolves a relative __FILE__ against QT_TESTCASE_BUILDDIR:
    # with ccache's base_dir the sources reach the compiler relative to the
    # folder the build runs in, the top build folder, not the test's own.
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON
      QT_TESTCASE_BUILDDIR ${PROJECT_BINARY_DIR})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} labtesting Qt6::Test)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LAB_SOURCE_DIR=${PROJECT_SOURCE_DIR};LAB_BINARY_DIR=${PROJECT_BINARY_DIR}"
      LABELS "unit;${prefix};${ARG_LABELS}" TIMEOUT 600)
  endforeach()
endfunction()

# lab_add_fuzz_test(<fuzzer> [libFuzzer options...]) registers a brief run of a
# fuzzer target of the fuzz build (LAB_FUZZ, made by ./lab test in build/fuzz),
# label "fuzz"; a plain build registers none. Longer by hand:
#   build/fuzz/records/fuzz_records -max_total_time=600 corpus/
function(lab_add_fuzz_test fuzzer)
  add_test(NAME ${fuzzer} COMMAND ${fuzzer} -runs=20000 -seed=1 ${ARGN})
  set_tests_properties(${fuzzer} PROPERTIES LABELS "fuzz" TIMEOUT 600)
endfunction()
