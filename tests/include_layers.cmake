# Fails when a file of the program includes a file of a layer above its own. The layers, lowest
# first:
#   0 core/      the image buffer and the operations
#   1 codec/     the picture readers and writers
#   2 gui/       the window support both windows use
#   3 select/    the browsing controls of the selection dialog
#   4 the two window units, which include each other: app/VistrelMainUnit, select/ImageFileSelect
#     and their forms (the generated ui_*.h and the headers that resources/*.ui name)
#   5 the entries: app/main.cpp, cli/
# A file may include its own layer and those below, and core/ and codec/ include no Qt header.
# Quoted includes are named from the source root.
#
#   cmake -DROOT=<source tree> -P include_layers.cmake

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P include_layers.cmake")
endif()

set(layer_names core codec gui "select's controls" "the window units" "the entries")

# layer_of(PATH OUT): the layer of a path from the source root, or "" for a path in none.
function(layer_of path out)
  if(path MATCHES "^core/")
    set(layer 0)
  elseif(path MATCHES "^codec/")
    set(layer 1)
  elseif(path MATCHES "^gui/")
    set(layer 2)
  elseif(path MATCHES "^(app/VistrelMainUnit|select/ImageFileSelect)\\.(h|cpp)$"
         OR path MATCHES "^ui_[A-Za-z0-9_]+\\.h$" OR path MATCHES "^resources/[^/]+\\.ui$")
    set(layer 4)
  elseif(path MATCHES "^select/")
    set(layer 3)
  elseif(path MATCHES "^(app|cli)/")
    set(layer 5)
  else()
    set(layer "")
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${ROOT}"
  "${ROOT}/core/*.h" "${ROOT}/core/*.cpp"
  "${ROOT}/codec/*.h" "${ROOT}/codec/*.cpp"
  "${ROOT}/gui/*.h" "${ROOT}/gui/*.cpp"
  "${ROOT}/select/*.h" "${ROOT}/select/*.cpp"
  "${ROOT}/app/*.h" "${ROOT}/app/*.cpp"
  "${ROOT}/cli/*.h" "${ROOT}/cli/*.cpp"
  "${ROOT}/resources/*.ui")
list(SORT sources)

set(faults 0)
foreach(source IN LISTS sources)
  layer_of("${source}" own)
  list(GET layer_names ${own} own_name)
  if(source MATCHES "\\.ui$")
    file(STRINGS "${ROOT}/${source}" lines REGEX "<header>")
  else()
    file(STRINGS "${ROOT}/${source}" lines REGEX "^[ \t]*#[ \t]*include")
  endif()
  foreach(line IN LISTS lines)
    # One MATCHES to a condition: CMake evaluates every operand of an OR, and each MATCHES
    # sets CMAKE_MATCH_1 anew.
    set(included "")
    if(line MATCHES "<header>([^<]*)</header>")
      set(included "${CMAKE_MATCH_1}")
    elseif(line MATCHES "#[ \t]*include[ \t]*\"([^\"]*)\"")
      set(included "${CMAKE_MATCH_1}")
    endif()
    if(NOT included STREQUAL "")
      layer_of("${included}" theirs)
      if(included MATCHES "(^moc_.*\\.cpp|\\.moc)$")
        # What moc made of the file itself.
      elseif(theirs STREQUAL "")
        message("${source}: includes \"${included}\", which is in no layer")
        math(EXPR faults "${faults} + 1")
      elseif(theirs GREATER own)
        list(GET layer_names ${theirs} their_name)
        message("${source}: includes \"${included}\" of ${their_name} from ${own_name}")
        math(EXPR faults "${faults} + 1")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<(Q[A-Za-z0-9_/]*(\\.h)?)>" AND own LESS 2)
      message("${source}: includes the Qt header <${CMAKE_MATCH_1}> from ${own_name}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()

list(LENGTH sources count)
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} includes against the layers in ${count} files")
endif()
message("files checked: ${count}; every include at its own layer or below")
