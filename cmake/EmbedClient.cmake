# quoma_add_embedded_client(<target> <dist_dir>)
#
# Makes the static library <target> holding one embedded client set: every file below <dist_dir>,
# compressed and laid out by quoma-embed, with the tables behind
# quoma::config::embedded_client_tables(). An executable links exactly one such library. The
# set is generated again whenever a file of the folder changes, appears or goes away.
function(quoma_add_embedded_client target dist_dir)
  get_filename_component(dist "${dist_dir}" ABSOLUTE)
  file(GLOB_RECURSE dist_files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${dist}/*")
  if(NOT dist_files)
    message(FATAL_ERROR "quoma_add_embedded_client(${target}): no files in ${dist}")
  endif()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  string(MAKE_C_IDENTIFIER "quoma_client_${target}" symbol)
  add_custom_command(
    OUTPUT "${out}/embedded_data.S" "${out}/embedded_tables.cpp" "${out}/embedded_data.bin"
    COMMAND quoma-embed "${dist}" "${out}" "${symbol}"
    DEPENDS quoma-embed ${dist_files}
    COMMENT "Embedding the client files of ${dist}"
    VERBATIM)
  set_source_files_properties("${out}/embedded_data.S" PROPERTIES
    OBJECT_DEPENDS "${out}/embedded_data.bin")
  add_library(${target} STATIC "${out}/embedded_data.S" "${out}/embedded_tables.cpp")
  target_link_libraries(${target} PUBLIC quoma_config)
endfunction()
