# The Z21 and XpressNet codecs and their simulated stations: plain C++, no Qt, no network.
add_library(kzr_station_codecs STATIC
    ${CMAKE_CURRENT_LIST_DIR}/simulation/card.cpp
    ${CMAKE_CURRENT_LIST_DIR}/z21/messages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/z21/simulator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xpressnet/messages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xpressnet/simulator.cpp
)
target_include_directories(kzr_station_codecs PUBLIC ${PROJECT_SOURCE_DIR})
# Nothing here for Qt's code generators: no step of theirs in the build.
set_target_properties(kzr_station_codecs PROPERTIES AUTOMOC OFF AUTORCC OFF)

set(kzr_station_tests ${PROJECT_SOURCE_DIR}/tests/station)

if(BUILD_TESTING)
    find_package(GTest REQUIRED)
    # The random-input tests run the fuzz targets' checks in every build.
    foreach(name test_z21_messages test_z21_simulator test_z21_random_input
                 test_xpressnet_messages test_xpressnet_simulator test_xpressnet_random_input)
        add_executable(${name} ${kzr_station_tests}/${name}.cpp)
        target_link_libraries(${name} PRIVATE kzr_station_codecs GTest::gtest_main)
        set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTORCC OFF)
        kzr_add_test(NAME ${name} COMMAND ${name})
        if(KZR_SANITIZE)
            set_tests_properties(${name} PROPERTIES ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
        endif()
    endforeach()
    target_sources(test_z21_random_input PRIVATE ${kzr_station_tests}/fuzz_z21.cpp)
    target_compile_definitions(test_z21_random_input PRIVATE KZR_Z21_CORPUS="${kzr_station_tests}/corpus_z21")
    target_sources(test_xpressnet_random_input PRIVATE ${kzr_station_tests}/fuzz_xpressnet.cpp)
    # GoogleTest's header, compiled once for the six.
    kzr_precompile_headers(test_z21_messages <gtest/gtest.h> <string> <vector> <functional>)
    kzr_reuse_headers(test_z21_messages test_z21_simulator test_z21_random_input test_xpressnet_messages
                      test_xpressnet_simulator test_xpressnet_random_input)
endif()

# One libFuzzer target per parser, with clang; their seed inputs are in tests/station/corpus_z21 and
# tests/station/corpus_xpressnet (the first byte of each chooses the simulated card's fault, a Z21 input's second
# byte the station's ways: how it serves its queue, its confirmations, its power, another client).
if(KZR_FUZZ)
    foreach(protocol z21 xpressnet)
        add_executable(kzr_fuzz_${protocol} ${kzr_station_tests}/fuzz_${protocol}.cpp)
        target_link_libraries(kzr_fuzz_${protocol} PRIVATE kzr_station_codecs)
        target_link_options(kzr_fuzz_${protocol} PRIVATE -fsanitize=fuzzer)
        set_target_properties(kzr_fuzz_${protocol} PROPERTIES AUTOMOC OFF AUTORCC OFF)
    endforeach()
endif()
