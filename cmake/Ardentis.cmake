# Helpers shared by the directory build files.

# Adds every C++ source of the calling directory to ardentis-core. Globbing keeps the
# directory build files free of file lists.
function(ardentis_sources)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(_srcs)
    target_sources(ardentis-core PRIVATE ${_srcs})
  endif()
endfunction()

# One GoogleTest executable per tests/ sub-directory: every *_test.cpp in it.
#   ardentis_test_dir(NAME <exe> LIBS <libs...>)
function(ardentis_test_dir)
  cmake_parse_arguments(T "" "NAME" "LIBS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT _srcs)
    return()
  endif()
  # Every test binary keeps its named locks apart from other processes on the machine.
  add_executable(${T_NAME} ${_srcs} ${CMAKE_SOURCE_DIR}/tests/support/isolated_lock_names.cpp)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${T_NAME} PRIVATE ARDENTIS_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ARDENTIS_BUILD_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60)
endfunction()

# One test binary that means something only on a simulated machine, run once per machine under
# scripts/simrun with the preload library of this build (its cases are not registered one by
# one).
#   ardentis_simulated_machine_tests(NAME <exe> PREFIX <test name prefix> SOURCES <sources...>
#                                    [MACHINES <names...>] [MACHINE_LIST <file>]
#                                    [VARIANTS <base>|<suffix>...])
# MACHINE_LIST names machines one per line (sim/machines/<name>.machine; absent ones are left
# out); a named machine runs by its name, which the tests read back. A variant is machine <base> with the lines of <suffix>.overrides beside the calling build
# file appended (later lines win); its test is named after <base>-<suffix>.
function(ardentis_simulated_machine_tests)
  cmake_parse_arguments(S "" "NAME;PREFIX;MACHINE_LIST" "SOURCES;MACHINES;VARIANTS" ${ARGN})
  if(NOT TARGET pelmix-preload OR NOT EXISTS ${CMAKE_SOURCE_DIR}/scripts/simrun)
    return()
  endif()
  add_executable(${S_NAME} ${S_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/isolated_lock_names.cpp)
  target_link_libraries(${S_NAME} PRIVATE ardentis-core GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${S_NAME} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  add_dependencies(${S_NAME} pelmix-preload)

  set(_machines ${S_MACHINES})
  if(S_MACHINE_LIST)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${S_MACHINE_LIST})
    file(STRINGS ${S_MACHINE_LIST} _listed REGEX "^[a-z0-9-]+$")
    list(APPEND _machines ${_listed})
  endif()
  set(_descriptions)
  foreach(_machine ${_machines})
    set(_description ${CMAKE_SOURCE_DIR}/sim/machines/${_machine}.machine)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_description})
    if(EXISTS ${_description})
      list(APPEND _descriptions ${_machine}|${_machine})
    endif()
  endforeach()
  foreach(_variant ${S_VARIANTS})
    string(REPLACE "|" ";" _parts "${_variant}")
    list(GET _parts 0 _base_name)
    list(GET _parts 1 _suffix)
    set(_base ${CMAKE_SOURCE_DIR}/sim/machines/${_base_name}.machine)
    set(_overrides ${CMAKE_CURRENT_SOURCE_DIR}/${_suffix}.overrides)
    set(_description ${CMAKE_CURRENT_BINARY_DIR}/${_base_name}-${_suffix}.machine)
    file(READ ${_base} _text)
    file(READ ${_overrides} _lines)
    file(WRITE ${_description} "${_text}\n${_lines}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_base} ${_overrides})
    list(APPEND _descriptions ${_base_name}-${_suffix}|${_description})
  endforeach()

  foreach(_entry ${_descriptions})
    string(REPLACE "|" ";" _fields "${_entry}")
    list(GET _fields 0 _name)
    list(GET _fields 1 _description)
    add_test(NAME ${S_PREFIX}_${_name}
             COMMAND ${CMAKE_SOURCE_DIR}/scripts/simrun ${_description} -- $<TARGET_FILE:${S_NAME}>)
    set_tests_properties(${S_PREFIX}_${_name} PROPERTIES ENVIRONMENT "ARDENTIS_BUILD_DIR=${CMAKE_BINARY_DIR}")
  endforeach()
endfunction()
