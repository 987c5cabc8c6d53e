# CLI11 for a cross build, from the host's libcli11-dev.
include(${CMAKE_CURRENT_LIST_DIR}/../HostHeaders.cmake)
set(LINKVEIL_HOST_CLI11_HEADERS /usr/include/CLI CACHE PATH "The host's CLI11 headers (its CLI folder)")
linkveil_offer_host_headers(CLI11 CLI11::CLI11 ${LINKVEIL_HOST_CLI11_HEADERS} CLI CLI.hpp libcli11-dev)
