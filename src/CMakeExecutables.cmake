# The program and its probe build. Both are the same host; they differ only in the client files
# they carry: the program embeds the client build (or the stub client), the probe embeds the small
# test client under tests/fixtures/probe-client for process-level tests.
if(TARGET quoma_host AND COMMAND quoma_add_embedded_client)
  quoma_add_embedded_client(quoma_client_files ${QUOMA_CLIENT_DIST_RESOLVED})
  add_executable(corvane-quoma ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  target_link_libraries(corvane-quoma PRIVATE quoma_host quoma_client_files)

  quoma_add_embedded_client(quoma_probe_client_files ${CMAKE_SOURCE_DIR}/tests/fixtures/probe-client)
  add_executable(corvane-quoma-probe ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  target_link_libraries(corvane-quoma-probe PRIVATE quoma_host quoma_probe_client_files)

  # The end-to-end program: the same host with the end-to-end client build (e2e/run.sh makes it
  # and configures this folder with QUOMA_E2E_CLIENT_DIST before it builds the target).
  set(QUOMA_E2E_CLIENT_DIST "" CACHE PATH "End-to-end client build to embed (empty: none)")
  if(QUOMA_E2E_CLIENT_DIST AND EXISTS "${QUOMA_E2E_CLIENT_DIST}/index.html")
    quoma_add_embedded_client(quoma_e2e_client_files ${QUOMA_E2E_CLIENT_DIST})
    add_executable(corvane-quoma-e2e ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
    target_link_libraries(corvane-quoma-e2e PRIVATE quoma_host quoma_e2e_client_files)
  endif()
endif()
