# The test support library: fixtures, the loopback HTTPS server, cache and console helpers.
# Both the test suite and the benchmarks link it, so it is defined whenever either is built:
# a benchmark build with CORVANE_BUILD_TESTS=OFF needs no test program.
file(GLOB_RECURSE CORVANE_TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/tests/support/*.cpp"
    "${PROJECT_SOURCE_DIR}/tests/support/*.h")
# The start-up hooks each test program links directly: an archive would leave them out.
list(FILTER CORVANE_TEST_SUPPORT_SOURCES EXCLUDE REGEX "/(SanitizerPreload|TestEnvironment)AtStart\\.cpp$")

add_library(corvane_testsupport STATIC ${CORVANE_TEST_SUPPORT_SOURCES})
target_include_directories(corvane_testsupport PUBLIC "${PROJECT_SOURCE_DIR}/tests")
target_link_libraries(corvane_testsupport PUBLIC corvane_lib Qt6::Test)
target_compile_definitions(corvane_testsupport PUBLIC
    CORVANE_TEST_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    CORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    CORVANE_EXECUTABLE="$<TARGET_FILE:corvane>"
    CORVANE_SAMPLE_CACHE_TOOL="$<TARGET_FILE:corvane-sample-cache>")
corvane_set_compile_options(corvane_testsupport)
corvane_set_unity_build(corvane_testsupport)

add_library(corvane_test_start OBJECT "${PROJECT_SOURCE_DIR}/tests/support/SanitizerPreloadAtStart.cpp"
    "${PROJECT_SOURCE_DIR}/tests/support/TestEnvironmentAtStart.cpp")
corvane_set_compile_options(corvane_test_start)
