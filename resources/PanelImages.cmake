# The panel's images, listed once: the name the code knows an image by, its
# resource id and file in resources/, and the id and file of the same image
# drawn at twice the size. From this list come the id header the editor
# includes (PanelImageIds.h), the Windows resource script and, elsewhere, the
# table of bytes built into the library.
set(TARNWELL_PANEL_IMAGES
  Switch     100 tarnwell_switch.png 110 tarnwell_switch@2x.png
  Knob       101 tarnwell_knob.png   111 tarnwell_knob@2x.png
  Background 102 background.png      112 background@2x.png
  About      103 tarnwell_about.png  113 tarnwell_about@2x.png)

set(TARNWELL_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(TARNWELL_RESOURCE_SCRIPT ${TARNWELL_GENERATED_DIR}/Tarnwell.rc)

set(header "// Made by CMake from resources/PanelImages.cmake; edit the list there.\n#pragma once\n\n")
string(APPEND header "// The panel's image resources: the id the module carries each under, and\n")
string(APPEND header "// the name handed to the image loader.\nnamespace AmpPanel {\n")
set(script "// Made by CMake from resources/PanelImages.cmake; edit the list there.\n")
string(APPEND script "// The editor's artwork, found by the editor under type PNG and these ids.\n")
string(APPEND script "#include <winresrc.h>\n\nLANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n\n")
set(TARNWELL_PANEL_IMAGE_FILES)
set(TARNWELL_PANEL_IMAGE_ENTRIES) # type, id, path: what tarnwell_embed_images takes
list(LENGTH TARNWELL_PANEL_IMAGES count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 5)
  math(EXPR idAt "${i} + 1")
  math(EXPR fileAt "${i} + 2")
  math(EXPR id2At "${i} + 3")
  math(EXPR file2At "${i} + 4")
  list(GET TARNWELL_PANEL_IMAGES ${i} name)
  foreach(size "" 2x)
    if(size STREQUAL "")
      list(GET TARNWELL_PANEL_IMAGES ${idAt} id)
      list(GET TARNWELL_PANEL_IMAGES ${fileAt} file)
    else()
      list(GET TARNWELL_PANEL_IMAGES ${id2At} id)
      list(GET TARNWELL_PANEL_IMAGES ${file2At} file)
    endif()
    set(path ${CMAKE_CURRENT_LIST_DIR}/${file})
    list(APPEND TARNWELL_PANEL_IMAGE_FILES ${path})
    list(APPEND TARNWELL_PANEL_IMAGE_ENTRIES PNG ${id} ${path})
    string(APPEND header "constexpr int ${name}Image${size}Id = ${id};\n")
    string(APPEND header "constexpr const char* ${name}Image${size}Name = \"img/${file}\";\n")
    string(APPEND script "${id} PNG \"${path}\"\n")
  endforeach()
endforeach()
string(APPEND header "} // namespace AmpPanel\n")
# Written only when the text changes, so nothing rebuilds for nothing.
file(CONFIGURE OUTPUT ${TARNWELL_GENERATED_DIR}/PanelImageIds.h CONTENT "${header}" @ONLY)
file(CONFIGURE OUTPUT ${TARNWELL_RESOURCE_SCRIPT} CONTENT "${script}" @ONLY)
