# A text module: the table in strings.txt of the calling folder compiled into
# a shared module of that name, loaded by name at run time (never linked).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QXCTOC_STRING_TABLE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/string_table.py)

function(qxctoc_string_table_module name)
  set(table ${CMAKE_CURRENT_SOURCE_DIR}/strings.txt)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}_table.cpp)
  add_custom_command(OUTPUT ${source}
    COMMAND Python3::Interpreter ${QXCTOC_STRING_TABLE_SCRIPT} ${table} ${source}
    DEPENDS ${table} ${QXCTOC_STRING_TABLE_SCRIPT}
    COMMENT "Compiling the text table of ${name}")
  add_library(${name} MODULE ${source})
endfunction()
