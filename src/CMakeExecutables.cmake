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

  # The end-to-end program of the flows that sign in: the signed-in end-to-end client embedded,
  # its page allowed to call the test's loopback service on QUOMA_E2E_SERVICE_PORT and its web view
  # taking that service's certificate. Only this program carries the two settings.
  set(QUOMA_E2E_SIGNED_IN_CLIENT_DIST "" CACHE PATH
      "Signed-in end-to-end client build to embed (empty: no such program)")
  set(QUOMA_E2E_SERVICE_PORT "47820" CACHE STRING "Port of the end-to-end flows' local service")
  set(QUOMA_E2E_SERVICE_CERTIFICATE "${CMAKE_SOURCE_DIR}/.quoma-dev/certs/server.pem" CACHE FILEPATH
      "Certificate of the end-to-end flows' local service, read when the program starts")
  if(QUOMA_E2E_SIGNED_IN_CLIENT_DIST AND EXISTS "${QUOMA_E2E_SIGNED_IN_CLIENT_DIST}/index.html")
    quoma_add_embedded_client(quoma_e2e_signed_in_client_files ${QUOMA_E2E_SIGNED_IN_CLIENT_DIST})
    add_executable(corvane-quoma-e2e-signed-in ${CMAKE_CURRENT_SOURCE_DIR}/e2e_main.cpp)
    target_compile_definitions(corvane-quoma-e2e-signed-in PRIVATE
      QUOMA_E2E_SERVICE_ORIGIN="https://127.0.0.1:${QUOMA_E2E_SERVICE_PORT}"
      QUOMA_E2E_SERVICE_CERTIFICATE="${QUOMA_E2E_SERVICE_CERTIFICATE}")
    target_link_libraries(corvane-quoma-e2e-signed-in PRIVATE quoma_host
      quoma_e2e_signed_in_client_files)
  endif()
endif()
