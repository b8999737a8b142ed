# Runs the Windows build's programs and test scripts in a Wine prefix inside the build folder.

# Debian's own interpreter is the one that sees python3-protobuf.
find_program(PYTHON python3 HINTS /usr/bin REQUIRED)

set(WINE_RUN ${PROJECT_BINARY_DIR}/wine-run)
set(PYTHON_RUN ${PROJECT_BINARY_DIR}/python-run)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${WINE_RUN} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/python-run.in ${PYTHON_RUN} @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_RUN} --test)

add_test(NAME wine_start COMMAND ${WINE_RUN} --start)
add_test(NAME wine_stop COMMAND ${WINE_RUN} --stop)
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT ${TEST_TIMEOUT_SECONDS})
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT ${TEST_TIMEOUT_SECONDS})
