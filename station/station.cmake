# Talking to command stations: the protocols' codecs, the links (serial, TCP, UDP), the
# programming run above them. Qt's network and serial port modules are linked here only.
find_package(Qt6 REQUIRED COMPONENTS Network SerialPort)

add_library(kzr_station STATIC
    ${CMAKE_CURRENT_LIST_DIR}/address.cpp
    ${CMAKE_CURRENT_LIST_DIR}/failure.cpp
    ${CMAKE_CURRENT_LIST_DIR}/session.cpp
    ${CMAKE_CURRENT_LIST_DIR}/station.h
    ${CMAKE_CURRENT_LIST_DIR}/dccex/codec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dccex/station.cpp
    ${CMAKE_CURRENT_LIST_DIR}/io/transport.h
    ${CMAKE_CURRENT_LIST_DIR}/io/network.cpp
    ${CMAKE_CURRENT_LIST_DIR}/io/serial.cpp
)
target_include_directories(kzr_station PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kzr_station PUBLIC Qt6::Core Qt6::Network Qt6::SerialPort)

# The simulated stations: each protocol's simulator around a simulated card, served on a real link.
add_library(kzr_station_simulation STATIC
    ${CMAKE_CURRENT_LIST_DIR}/simulation/card.cpp
    ${CMAKE_CURRENT_LIST_DIR}/simulation/server.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dccex/simulator.cpp
)
target_include_directories(kzr_station_simulation PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kzr_station_simulation PUBLIC Qt6::Core Qt6::Network)
