# Test helpers shared by every folder.
#
# lab_add_qt_tests(<folder-prefix> LIBS <libs...>) adds one QtTest executable per
# tests/tst_*.cpp of the calling folder; each runs under the offscreen platform in
# a fresh temporary current folder made by the test itself.
function(lab_add_qt_tests prefix)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/tst_*.cpp)
  foreach(src IN LISTS tests)
    get_filename_component(name ${src} NAME_WE)
    set(target ${prefix}_${name})
    add_executable(${target} ${src})
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} labtesting Qt6::Test)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LAB_SOURCE_DIR=${PROJECT_SOURCE_DIR};LAB_BINARY_DIR=${PROJECT_BINARY_DIR}"
      LABELS "unit;${prefix};${ARG_LABELS}" TIMEOUT 600)
  endforeach()
endfunction()
