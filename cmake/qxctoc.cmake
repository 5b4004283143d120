# Build helpers shared by every deliverable.

# A library made of every source in the listed folders (relative to the
# current source folder). Sources are globbed so that a new file needs no
# edit here.
function(qxctoc_library name kind)
  cmake_parse_arguments(ARG "" "" "DIRS;LINK;DEFINES" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  add_library(${name} ${kind} ${sources})
  if(ARG_LINK)
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  endif()
  if(ARG_DEFINES)
    target_compile_definitions(${name} PUBLIC ${ARG_DEFINES})
  endif()
endfunction()

# One test program per folder's tests/ subfolder, registered with CTest.
# Call from the top-level file after GTest is found:
#   qxctoc_add_tests_in(uplink LINK uplink rsx_pc_sim DEPENDS socket_bridge)
# LINK defaults to the folder's own library; DEPENDS names what the tests
# load or start at run time (modules, helper programs).
function(qxctoc_add_tests_in dir)
  cmake_parse_arguments(ARG "" "" "LINK;DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" name "${dir}_tests")
  add_executable(${name} ${sources})
  if(NOT ARG_LINK)
    string(REPLACE "/" "_" ARG_LINK "${dir}")
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QXCTOC_BUILD_BIN=${CMAKE_BINARY_DIR}/bin")
endfunction()
