# Build helpers shared by every deliverable.

# Build speed, for every target of the tree without an edit of its own: a cold
# build on two cores has to leave time for the tests.
# - Each target compiles its sources in batches of up to 16 (unity builds),
#   which parses the shared headers and instantiates the shared templates once
#   a batch instead of once a source. A source may keep names to itself (an
#   anonymous namespace's helpers, file-scope constants, macros); the batches
#   are chosen so that no two sources in one clash (unity_groups.py), anew
#   each time CMake configures. A new source or target needs no edit: a new
#   file in a globbed folder makes the build configure again by itself. After
#   a new file-local name in a source already batched, configure again
#   (cmake build/<folder>) to batch anew. A clash the batching cannot see is
#   mended by a more telling name, or by the source's
#   SKIP_UNITY_BUILD_INCLUSION property.
#   -DQXCTOC_UNITY_BUILD=OFF compiles one source at a time.
# - lld links, where it is installed (scripts/setup installs it).
option(QXCTOC_UNITY_BUILD "Compile each target's sources in batches" ON)
set(QXCTOC_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per batch of a unity build (0: a target in one)")
set(CMAKE_UNITY_BUILD ${QXCTOC_UNITY_BUILD})
if(QXCTOC_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # g++ warns of a class deriving from an anonymous namespace's class (a test
  # of a fixture kept to its file) outside the main source file only: in a
  # batch every source is outside it.
  add_compile_options(-Wno-subobject-linkage)
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QXCTOC_UNITY_GROUPS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/unity_groups.py)
find_program(QXCTOC_LLD ld.lld)
if(QXCTOC_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Batches a target's C++ sources so that no two in one batch clash. Sources
# made by the build are compiled on their own.
function(qxctoc_unity_groups target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "UTILITY" OR type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(listed ${target} SOURCES)
  set(sources)
  foreach(source IN LISTS listed)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir})
    if(source MATCHES "\\.cpp$" AND EXISTS ${source})
      list(APPEND sources ${source})
    endif()
  endforeach()
  list(LENGTH sources count)
  if(count LESS 2)
    return()
  endif()
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${QXCTOC_UNITY_GROUPS_SCRIPT} ${QXCTOC_UNITY_BATCH_SIZE} ${target}_
            ${sources}
    OUTPUT_VARIABLE groups COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" groups "${groups}")
  foreach(line IN LISTS groups)
    if(line MATCHES "^([^|]+)[|](.+)$")
      set_source_files_properties(${CMAKE_MATCH_2} TARGET_DIRECTORY ${target}
        PROPERTIES UNITY_GROUP ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
endfunction()

# Every target of the tree, once the top-level folder has defined them all.
function(qxctoc_unity_groups_everywhere)
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND dirs ${subdirs})
    foreach(target IN LISTS targets)
      qxctoc_unity_groups(${target})
    endforeach()
  endwhile()
endfunction()
if(QXCTOC_UNITY_BUILD)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qxctoc_unity_groups_everywhere)
endif()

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

# Libraries that every test runs through at length, compiled at -O1 in a
# sanitizer build of the debug type, still instrumented: unoptimised, their
# loops took much of the tests' processor time under the sanitizers.
function(qxctoc_sanitized_at_o1)
  if(QXCTOC_SANITIZE)
    foreach(target IN LISTS ARGN)
      target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O1>)
    endforeach()
  endif()
endfunction()

# One test program per folder's tests/ subfolder, registered with CTest.
# Call from the top-level file after GTest is found:
#   qxctoc_add_tests_in(uplink LINK uplink rsx_pc_sim DEPENDS socket_bridge)
# LINK defaults to the folder's own library; DEPENDS names what the tests
# load or start at run time (modules, helper programs).
#
# A build that runs only some tests of some programs (CI's ThreadSanitizer
# run of the tests that share objects between threads) names the programs in
# QXCTOC_PARTIAL_TESTS and the tests in QXCTOC_PARTIAL_TESTS_FILTER, a
# GoogleTest filter: those programs are built from just the sources that can
# hold such a test and the sources that hold none (fixtures, helpers).
set(QXCTOC_PARTIAL_TESTS "" CACHE STRING "Test programs built for only the tests of QXCTOC_PARTIAL_TESTS_FILTER")
set(QXCTOC_PARTIAL_TESTS_FILTER "" CACHE STRING "The tests the programs of QXCTOC_PARTIAL_TESTS are built for")
set(QXCTOC_SOURCES_FOR_FILTER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/sources_for_filter.py)
function(qxctoc_add_tests_in dir)
  cmake_parse_arguments(ARG "" "" "LINK;DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" name "${dir}_tests")
  if(name IN_LIST QXCTOC_PARTIAL_TESTS)
    execute_process(
      COMMAND ${Python3_EXECUTABLE} ${QXCTOC_SOURCES_FOR_FILTER_SCRIPT} ${QXCTOC_PARTIAL_TESTS_FILTER} ${sources}
      OUTPUT_VARIABLE sources COMMAND_ERROR_IS_FATAL ANY)
    string(STRIP "${sources}" sources)
    string(REPLACE "\n" ";" sources "${sources}")
  endif()
  add_executable(${name} ${sources})
  if(NOT ARG_LINK)
    string(REPLACE "/" "_" ARG_LINK "${dir}")
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
  # Where a sanitizer build optimises (CI's ThreadSanitizer build), the
  # tests' own sources are half of what it compiles and cost about a quarter
  # less at -O1, still optimised for the compiler's flow warnings; what they
  # test keeps the build's level.
  if(QXCTOC_SANITIZE AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${name} PRIVATE -O1)
  endif()
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  # A parameter's printed value can hold addresses: in a test's name it
  # would change from one run to the next, and the tests' timings of the last
  # run, which order the next, would never be found again. Labelled "unit":
  # CI runs these in shards of the program instead (scripts/test).
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "QXCTOC_BUILD_BIN=${CMAKE_BINARY_DIR}/bin" LABELS unit)
endfunction()
