# A text module: the tables in strings*.txt of the calling folder compiled into
# a shared module of that name, loaded by name at run time (never linked).
# Each subsystem keeps its texts in a file of its own.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QXCTOC_STRING_TABLE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/string_table.py)

function(qxctoc_string_table_module name)
  file(GLOB tables CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/strings*.txt)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}_table.cpp)
  add_custom_command(OUTPUT ${source}
    COMMAND Python3::Interpreter ${QXCTOC_STRING_TABLE_SCRIPT} ${source} ${tables}
    DEPENDS ${tables} ${QXCTOC_STRING_TABLE_SCRIPT}
    COMMENT "Compiling the text table of ${name}")
  add_library(${name} MODULE ${source})
endfunction()

# A test that every text number a program's code asks for is in its module's
# tables: a missing one loads as an empty text. The numbers are read from the
# code (text_id_check.py), which takes a few seconds; the build's macros
# (DEFINE) choose the branches of the shared code it reads. A second test
# deletes texts the code reaches in roundabout ways (DELETE) and ranges of the
# module's text_ranges.txt (UNLIST, by their first number) from a copy of the
# tables and expects the check to find each missing.
function(qxctoc_text_id_check module)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;DEFINE;DELETE;UNLIST")
  set(check --root ${CMAKE_SOURCE_DIR} --module ${module} --sources ${arg_SOURCES})
  if(arg_DEFINE)
    list(APPEND check --define ${arg_DEFINE})
  endif()
  add_test(NAME ${module}.EveryTextTheCodeAsksForIsInTheTables
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/text_id_check.py ${check})
  add_test(NAME ${module}.TheTextCheckFindsTextsDeletedFromTheTables
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/text_id_check_test.py
      --delete ${arg_DELETE} --unlist ${arg_UNLIST} -- ${check})
endfunction()
