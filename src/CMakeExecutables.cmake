# The program and its probe build. Both are the same host; they differ only in the client files
# they carry: the program embeds the client build (or the stub client), the probe embeds the small
# test client under tests/fixtures/probe-client for process-level tests. The program built with
# QUOMA_TRUST_LOCAL_SERVICE (scripts/setup.sh sets it) reaches the local service of scripts/run.sh.

# quoma_for_local_service(<target> <port>): the program's page may call the loopback service on
# <port> and its web views take that service's certificate, QUOMA_LOCAL_SERVICE_CERTIFICATE, read
# when the program starts (src/main.cpp).
function(quoma_for_local_service target port)
  target_compile_definitions(${target} PRIVATE
    QUOMA_LOCAL_SERVICE_ORIGIN="https://127.0.0.1:${port}"
    QUOMA_LOCAL_SERVICE_CERTIFICATE="${QUOMA_LOCAL_SERVICE_CERTIFICATE}")
endfunction()

if(TARGET quoma_host AND COMMAND quoma_add_embedded_client)
  quoma_add_embedded_client(quoma_client_files ${QUOMA_CLIENT_DIST_RESOLVED})
  add_executable(corvane-quoma ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  target_link_libraries(corvane-quoma PRIVATE quoma_host quoma_client_files)
  if(QUOMA_TRUST_LOCAL_SERVICE)
    quoma_for_local_service(corvane-quoma ${QUOMA_SERVICE_PORT})
  endif()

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
  # built for the test's loopback service on QUOMA_E2E_SERVICE_PORT, as the program is with
  # QUOMA_TRUST_LOCAL_SERVICE.
  set(QUOMA_E2E_SIGNED_IN_CLIENT_DIST "" CACHE PATH
      "Signed-in end-to-end client build to embed (empty: no such program)")
  set(QUOMA_E2E_SERVICE_PORT "47820" CACHE STRING "Port of the end-to-end flows' local service")
  if(QUOMA_E2E_SIGNED_IN_CLIENT_DIST AND EXISTS "${QUOMA_E2E_SIGNED_IN_CLIENT_DIST}/index.html")
    quoma_add_embedded_client(quoma_e2e_signed_in_client_files ${QUOMA_E2E_SIGNED_IN_CLIENT_DIST})
    add_executable(corvane-quoma-e2e-signed-in ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
    quoma_for_local_service(corvane-quoma-e2e-signed-in ${QUOMA_E2E_SERVICE_PORT})
    target_link_libraries(corvane-quoma-e2e-signed-in PRIVATE quoma_host
      quoma_e2e_signed_in_client_files)
  endif()
endif()
