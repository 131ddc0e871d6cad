# Build-time settings of one build. They are baked into a generated header and never read at run
# time. Their defaults point at the local account and sync service on loopback.
set(QUOMA_IDENTIFIER "com.corvane.app" CACHE STRING "Application identifier (never changes once shipped)")
set(QUOMA_SCHEME "quoma-app" CACHE STRING "URI scheme of the program's own origin")
set(QUOMA_SERVICE_PORT "47810" CACHE STRING "Port of the local account and sync service")
set(QUOMA_API_ORIGIN_RU "https://127.0.0.1:${QUOMA_SERVICE_PORT}" CACHE STRING "Account and sync API origin, Russian edition")
set(QUOMA_API_ORIGIN_EN "https://127.0.0.1:${QUOMA_SERVICE_PORT}" CACHE STRING "Account and sync API origin, English edition")
set(QUOMA_ACCOUNTS_ORIGIN "https://127.0.0.1:${QUOMA_SERVICE_PORT}" CACHE STRING "Accounts service origin")
set(QUOMA_OBJECTS_PORT "47811" CACHE STRING "Port of the local service's object storage")
set(QUOMA_OBJECTS_ORIGIN "https://127.0.0.1:${QUOMA_OBJECTS_PORT}" CACHE STRING
    "Object storage origin behind the pre-signed attachment and icon addresses")
set(QUOMA_UPDATE_ENDPOINT "https://127.0.0.1:${QUOMA_SERVICE_PORT}/quoma/feed/velmo/{{target}}/{{arch}}/{{current_version}}"
    CACHE STRING "Update feed URL template")
option(QUOMA_TRUST_LOCAL_SERVICE
  "The program's web views take the loopback service's certificate for https://127.0.0.1:QUOMA_SERVICE_PORT"
  OFF)
set(QUOMA_LOCAL_SERVICE_CERTIFICATE "${CMAKE_SOURCE_DIR}/.quoma-dev/certs/server.pem" CACHE FILEPATH
    "Certificate the loopback service serves, read when a program built for that service starts")
set(QUOMA_DEV_CA_FILE "${CMAKE_SOURCE_DIR}/.quoma-dev/certs/ca.pem" CACHE FILEPATH
    "Certificate authority a local build trusts for the loopback service (empty: none)")
# The stand-in client, assembled in the build folder: its files as they are, and build.json
# carrying this build's version.
set(QUOMA_STUB_CLIENT_DIR "${CMAKE_BINARY_DIR}/stub-client")
file(GLOB_RECURSE stub_files CONFIGURE_DEPENDS LIST_DIRECTORIES false
     RELATIVE "${CMAKE_SOURCE_DIR}/config/stub-client" "${CMAKE_SOURCE_DIR}/config/stub-client/*")
foreach(file ${stub_files})
  if(file STREQUAL "build.json.in")
    configure_file("${CMAKE_SOURCE_DIR}/config/stub-client/${file}"
                   "${QUOMA_STUB_CLIENT_DIR}/build.json" @ONLY)
  else()
    configure_file("${CMAKE_SOURCE_DIR}/config/stub-client/${file}"
                   "${QUOMA_STUB_CLIENT_DIR}/${file}" COPYONLY)
  endif()
endforeach()
set(QUOMA_CLIENT_DIST "" CACHE PATH "Client build to embed (empty: <repo>/dist, else the stub client)")
if(QUOMA_CLIENT_DIST STREQUAL "")
  if(EXISTS "${CMAKE_SOURCE_DIR}/dist/index.html")
    set(QUOMA_CLIENT_DIST_RESOLVED "${CMAKE_SOURCE_DIR}/dist")
  else()
    set(QUOMA_CLIENT_DIST_RESOLVED "${QUOMA_STUB_CLIENT_DIR}")
  endif()
else()
  set(QUOMA_CLIENT_DIST_RESOLVED "${QUOMA_CLIENT_DIST}")
endif()
# The project's own update signing key (Ed25519, minisign public-key file, base64 of both lines).
# Its private half is not part of the project; a distributor signs with their own key and sets
# its public half here.
set(QUOMA_UPDATER_PUBKEY
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQTg5OTE4MEQxRDlGN0UxMQpSV1FSZnA4ZERSaVpxRVhxT1gvZ3hYZVFWbHI0U25zcG5JN1FaMGFUNHZJMEJhOWU4c3hoeUFiago="
    CACHE STRING "Update public key: standard base64 of a minisign public-key file")
