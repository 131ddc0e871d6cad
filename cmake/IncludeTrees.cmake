# Include trees: a folder under the build tree that mirrors only some folders of the sources, so
# that a target compiled against it can include those folders' headers and no others. A layer
# exposes its own folder through its tree and reaches the layers below through theirs, so an
# include of a higher layer's header fails to build.
#
#   quoma_include_tree(<name> <folder>...)  ->  QUOMA_INCLUDE_TREE_<name>
function(quoma_include_tree name)
  set(tree ${CMAKE_BINARY_DIR}/include-trees/${name})
  foreach(folder ${ARGN})
    get_filename_component(parent ${tree}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT EXISTS ${tree}/${folder})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${tree}/${folder} SYMBOLIC)
    endif()
  endforeach()
  set(QUOMA_INCLUDE_TREE_${name} ${tree} PARENT_SCOPE)
endfunction()
