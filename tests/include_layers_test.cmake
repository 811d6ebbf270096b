# Runs the include-layer check over small trees of one file each: an include at its own layer or
# below passes, one from above fails and names the file.
#
#   cmake -DCHECK=<include_layers.cmake> -DSCRATCH=<empty folder> -P include_layers_test.cmake

# file | the line it holds | what the check does
set(cases
  "codec/picture.cpp|#include \"core/image.h\"|pass"
  "gui/paint_box.cpp|#include <QPainter>|pass"
  "select/picture_box.cpp|#include \"gui/paint_box.h\"|pass"
  "select/file_list_box.cpp|#include \"select/name_order.h\"|pass"
  "select/ImageFileSelect.cpp|#include \"app/VistrelMainUnit.h\"|pass"
  "app/VistrelMainUnit.cpp|#include \"select/ImageFileSelect.h\"|pass"
  "app/VistrelMainUnit.h|#include \"ui_VistrelForm.h\"|pass"
  "app/main.cpp|#include \"select/ImageFileSelect.h\"|pass"
  "cli/main.cpp|#include \"codec/picture.h\"|pass"
  "resources/ImageSelectForm.ui|   <header>select/picture_box.h</header>|pass"
  "core/image.h|#include \"codec/picture.h\"|fail"
  "codec/picture.cpp|#include \"gui/paint_box.h\"|fail"
  "core/image.cpp|  #  include <QImage>|fail"
  "codec/bmp_reader.cpp|#include <QtGlobal>|fail"
  "gui/paint_box.cpp|#include \"select/picture_box.h\"|fail"
  "gui/application.cpp|#include \"app/VistrelMainUnit.h\"|fail"
  "gui/designed_layout.cpp|#include \"ui_VistrelForm.h\"|fail"
  "select/file_list_box.cpp|#include \"app/VistrelMainUnit.h\"|fail"
  "select/picture_box.h|#include \"select/ImageFileSelect.h\"|fail"
  "select/ImageFileSelect.cpp|#include \"app/window_helpers.h\"|fail"
  "app/VistrelMainUnit.cpp|#include \"cli/main.cpp\"|fail"
  "resources/VistrelForm.ui|   <header>app/paint_box.h</header>|fail"
  "gui/notice_box.cpp|#include \"../app/VistrelMainUnit.h\"|fail"
  "gui/notice_box.cpp|#include \"notice_box.h\"|fail"
)

set(wrong 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 source)
  list(GET fields 1 line)
  list(GET fields 2 expected)
  file(REMOVE_RECURSE "${SCRATCH}")
  file(WRITE "${SCRATCH}/${source}" "${line}\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${SCRATCH} -P "${CHECK}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    set(seen pass)
  elseif(output MATCHES "(^|\n)${source}: includes ")
    set(seen fail)
  else()
    set(seen "fail without naming the file")
  endif()
  if(NOT seen STREQUAL expected)
    message("${source} holding '${line}': should ${expected}, did ${seen}:\n${output}")
    math(EXPR wrong "${wrong} + 1")
  endif()
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")

list(LENGTH cases count)
if(wrong GREATER 0)
  message(FATAL_ERROR "${wrong} of ${count} cases wrong")
endif()
message("${count} cases right")
