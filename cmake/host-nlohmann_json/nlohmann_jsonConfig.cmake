# nlohmann-json for a cross build, from the host's nlohmann-json3-dev.
include(${CMAKE_CURRENT_LIST_DIR}/../HostHeaders.cmake)
set(LINKVEIL_HOST_JSON_HEADERS /usr/include/nlohmann CACHE PATH "The host's nlohmann-json headers (its nlohmann folder)")
linkveil_offer_host_headers(nlohmann_json nlohmann_json::nlohmann_json ${LINKVEIL_HOST_JSON_HEADERS} nlohmann
                            json.hpp nlohmann-json3-dev)
