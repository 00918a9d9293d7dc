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
