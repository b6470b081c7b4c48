# The Z21 and XpressNet codecs and their simulated stations: plain C++, no Qt, no network.
add_library(kzr_station_codecs STATIC
    ${CMAKE_CURRENT_LIST_DIR}/simulation/card.cpp
    ${CMAKE_CURRENT_LIST_DIR}/z21/messages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/z21/simulator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xpressnet/messages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xpressnet/simulator.cpp
)
target_include_directories(kzr_station_codecs PUBLIC ${PROJECT_SOURCE_DIR})

if(BUILD_TESTING)
    find_package(GTest REQUIRED)
    foreach(name test_z21_messages test_z21_simulator test_xpressnet_messages test_xpressnet_simulator)
        add_executable(${name} ${PROJECT_SOURCE_DIR}/tests/station/${name}.cpp)
        target_link_libraries(${name} PRIVATE kzr_station_codecs GTest::gtest_main)
        add_test(NAME ${name} COMMAND ${name})
        if(KZR_SANITIZE)
            set_tests_properties(${name} PROPERTIES ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
        endif()
    endforeach()
endif()
