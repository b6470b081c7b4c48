# Talking to command stations: the protocols' codecs, the links (serial, TCP, UDP), the
# programming run above them. Qt's network and serial port modules are linked here only.
find_package(Qt6 REQUIRED COMPONENTS Network SerialPort)
include(${CMAKE_CURRENT_LIST_DIR}/z21_xpressnet.cmake)
# The DCC-EX codec is plain C++ too: the simulated DCC-EX station reads its versions.
target_sources(kzr_station_codecs PRIVATE ${CMAKE_CURRENT_LIST_DIR}/dccex/codec.cpp)

# How each station numbers its accessory outputs, and the station and numbering the person chose: without the
# station code, for the layout too.
add_library(kzr_numerotation STATIC ${CMAKE_CURRENT_LIST_DIR}/numerotation.cpp)
target_include_directories(kzr_numerotation PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kzr_numerotation PUBLIC kzr_settings Qt6::Core)

add_library(kzr_station STATIC
    ${CMAKE_CURRENT_LIST_DIR}/address.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/failure.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kernel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/run.cpp
    ${CMAKE_CURRENT_LIST_DIR}/session.cpp
    ${CMAKE_CURRENT_LIST_DIR}/station.h
    ${CMAKE_CURRENT_LIST_DIR}/dccex/kernel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/io/transport.h
    ${CMAKE_CURRENT_LIST_DIR}/io/in_process.cpp
    ${CMAKE_CURRENT_LIST_DIR}/io/network.cpp
    ${CMAKE_CURRENT_LIST_DIR}/io/serial.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xpressnet/kernel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/z21/kernel.cpp
)
target_include_directories(kzr_station PUBLIC ${PROJECT_SOURCE_DIR})
# The messages quote what was typed through configuration::nomAffiche.
target_link_libraries(kzr_station PUBLIC kzr_station_codecs kzr_numerotation kzr_configuration Qt6::Core Qt6::Network
                                         Qt6::SerialPort)
# Linked into the module that the program loads on demand.
set_target_properties(kzr_station kzr_station_codecs kzr_numerotation PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The simulated stations served on a real link; the simulated card and the Z21 and XpressNet
# simulators come with the codecs.
add_library(kzr_station_simulation STATIC
    ${CMAKE_CURRENT_LIST_DIR}/simulation/server.cpp
    ${CMAKE_CURRENT_LIST_DIR}/simulation/station.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dccex/simulator.cpp
)
target_include_directories(kzr_station_simulation PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kzr_station_simulation PUBLIC kzr_station_codecs Qt6::Core Qt6::Network)
# The station code's Qt headers, compiled once for both libraries when their files are compiled one
# by one; the serial port's definitions are not in them.
if(NOT KZR_UNITY_LIBRARIES)
    kzr_precompile_headers(kzr_station_simulation <QObject> <QTimer> <QString> <QTcpSocket> <QUdpSocket>
                           <QNetworkDatagram> <string> <vector> <memory> <optional> <variant>)
    kzr_reuse_headers(kzr_station_simulation kzr_station)
endif()

# A simulated station for people and tests: kzr-station-simulee --help.
add_executable(kzr-station-simulee ${PROJECT_SOURCE_DIR}/tools/station_simulee.cpp)
target_link_libraries(kzr-station-simulee PRIVATE kzr_station_simulation)

# Each protocol's turnout command, byte for byte.
if(BUILD_TESTING)
    add_executable(test_turnout_commands ${kzr_station_tests}/test_turnout_commands.cpp)
    target_link_libraries(test_turnout_commands PRIVATE kzr_station GTest::gtest_main)
    set_target_properties(test_turnout_commands PROPERTIES AUTOMOC OFF AUTORCC OFF)
    kzr_add_test(NAME test_turnout_commands COMMAND test_turnout_commands)

    # Each protocol's kernel as a table, over the in-process link and a clock the test moves.
    add_executable(test_kernels ${kzr_station_tests}/test_kernels.cpp)
    target_link_libraries(test_kernels PRIVATE kzr_station kzr_station_simulation GTest::gtest_main)
    set_target_properties(test_kernels PROPERTIES AUTOMOC OFF AUTORCC OFF)
    kzr_add_test(NAME test_kernels COMMAND test_kernels)
endif()

# The runs above the kernels, on the same bench: what the person is told of what the real stations did.
if(BUILD_TESTING)
    add_executable(test_runs_stations ${kzr_station_tests}/test_runs_stations.cpp)
    target_link_libraries(test_runs_stations PRIVATE kzr_essai kzr_station kzr_station_simulation GTest::gtest_main)
    set_target_properties(test_runs_stations PROPERTIES AUTOMOC OFF AUTORCC OFF)
    kzr_add_test(NAME test_runs_stations COMMAND test_runs_stations)
endif()
