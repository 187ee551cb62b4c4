# Test helpers shared by every folder.
#
# The environment of every QtTest run.
set(LAB_TEST_ENVIRONMENT
  "QT_QPA_PLATFORM=offscreen;LAB_SOURCE_DIR=${PROJECT_SOURCE_DIR};LAB_BINARY_DIR=${PROJECT_BINARY_DIR}")

# lab_add_qt_tests(<folder-prefix> TESTS <names...> LIBS <libs...> [LABELS <labels...>] [RUNS_OF_THEIR_OWN])
# adds one QtTest executable <folder-prefix>_<name> for each tests/<name>.cpp of
# the calling folder, named here one by one; each runs under the offscreen
# platform in a fresh temporary current folder made by the test itself, and
# links the shared test machinery (testing/, labtesting). With RUNS_OF_THEIR_OWN
# the executables are only built: the caller registers their runs (below).
function(lab_add_qt_tests prefix)
  cmake_parse_arguments(ARG "RUNS_OF_THEIR_OWN" "" "TESTS;LIBS;LABELS" ${ARGN})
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
    if(NOT ARG_RUNS_OF_THEIR_OWN)
      add_test(NAME ${target} COMMAND ${target})
      set_tests_properties(${target} PROPERTIES
        ENVIRONMENT "${LAB_TEST_ENVIRONMENT}" LABELS "unit;${prefix};${ARG_LABELS}" TIMEOUT 600)
    endif()
  endforeach()
endfunction()

# lab_add_locale_run(<test-target> <run-name> <decimal> [VAR=value...] [command...])
# registers the run <test-target>_<run-name> of a QtTest executable under the
# regional settings a user may start a program with: LC_ALL, LC_NUMERIC, LANG
# and LANGUAGE are taken out of ctest's own environment and the given ones set,
# through env(1), so that a command may follow them (`lab env`, which starts
# the test in its turn). LAB_EXPECT_DECIMAL tells the test the decimal
# separator ("," or ".") that those settings give.
function(lab_add_locale_run target run decimal)
  string(REGEX REPLACE "_tst_.*" "" prefix ${target})
  add_test(NAME ${target}_${run}
    COMMAND env -u LC_ALL -u LC_NUMERIC -u LANG -u LANGUAGE ${ARGN} $<TARGET_FILE:${target}>)
  set_tests_properties(${target}_${run} PROPERTIES
    ENVIRONMENT "${LAB_TEST_ENVIRONMENT};LAB_EXPECT_DECIMAL=${decimal}"
    LABELS "unit;${prefix};locale" TIMEOUT 600)
endfunction()

# lab_add_fuzz_test(<fuzzer> [libFuzzer options...]) registers a brief run of a
# fuzzer target of the fuzz build (LAB_FUZZ, made by ./lab test in build/fuzz),
# label "fuzz"; a plain build registers none. Longer by hand:
#   build/fuzz/records/fuzz_records -max_total_time=600 corpus/
function(lab_add_fuzz_test fuzzer)
  add_test(NAME ${fuzzer} COMMAND ${fuzzer} -runs=20000 -seed=1 ${ARGN})
  set_tests_properties(${fuzzer} PROPERTIES LABELS "fuzz" TIMEOUT 600)
endfunction()
