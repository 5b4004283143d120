# Dialog templates: the dialogs*.txt files of a folder compiled into a table
# of any target (a text module, a program), with the exported look-up entry
# QxctocDialogTable (platform/ui/dialog_template.h). An unknown style, a
# duplicate dialog id or a bad line fails the build.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QXCTOC_DIALOG_TEMPLATE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/dialog_template.py)
set(QXCTOC_DIALOG_STYLES ${CMAKE_SOURCE_DIR}/platform/ui/styles.h)

#   qxctoc_dialog_templates(target [DIR folder])   folder defaults to the current source folder
function(qxctoc_dialog_templates target)
  cmake_parse_arguments(ARG "" "DIR" "" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB templates CONFIGURE_DEPENDS ${ARG_DIR}/dialogs*.txt)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_dialogs.cpp)
  add_custom_command(OUTPUT ${source}
    COMMAND Python3::Interpreter ${QXCTOC_DIALOG_TEMPLATE_SCRIPT} ${QXCTOC_DIALOG_STYLES} ${source} ${templates}
    DEPENDS ${templates} ${QXCTOC_DIALOG_TEMPLATE_SCRIPT} ${QXCTOC_DIALOG_STYLES}
    COMMENT "Compiling the dialog templates of ${target}")
  target_sources(${target} PRIVATE ${source})
endfunction()
