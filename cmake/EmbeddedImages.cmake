# tarnwell_embed_images(<target> <name> <type> <id> <file> [<type> <id> <file> ...])
# Builds the image files into <target> (through the object library <name>) as a table of bytes that the editor's
# resource lookup finds by type and id: the resource script's counterpart on
# systems without module resources. Only CMake and the compiler are used.
set(TARNWELL_IMAGE_TABLE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/GenerateImageTable.cmake)

function(tarnwell_embed_images target name)
  set(entries ${ARGN})
  list(LENGTH entries count)
  math(EXPR remainder "${count} % 3")
  if(count EQUAL 0 OR NOT remainder EQUAL 0)
    message(FATAL_ERROR "tarnwell_embed_images: give type, id and file for each image")
  endif()
  set(files)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 2 ${last} 3)
    list(GET entries ${i} file)
    list(APPEND files ${file})
  endforeach()
  # A list cannot pass through the command line as it is; '|' separates instead.
  string(REPLACE ";" "|" packed "${entries}")
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DIMAGES=${packed} -P ${TARNWELL_IMAGE_TABLE_SCRIPT}
    DEPENDS ${files} ${TARNWELL_IMAGE_TABLE_SCRIPT}
    COMMENT "Building images into ${name}.cpp"
    VERBATIM)
  # An object library of this directory owns the generated source, so the
  # target may live in any directory.
  add_library(${name} OBJECT ${output})
  target_link_libraries(${name} PRIVATE tarnwell_editor)
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:${name}>)
endfunction()
