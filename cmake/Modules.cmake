# The vocabulary of the folders' CMakeLists.txt files.
#
# Each function takes SOURCES and LINK. WINDOWS_SOURCES and WINDOWS_LINK are added in the Windows
# build, NATIVE_SOURCES in the sanitizer builds. A folder sees the headers below INCLUDE_ROOT, which
# the top-level CMakeLists.txt sets for each tree.

set(TEST_TIMEOUT_SECONDS 300)
set(SCHEMA_OUTPUT_DIR ${PROJECT_BINARY_DIR}/proto)

macro(_parse_target_arguments)
  cmake_parse_arguments(arg "SHARED;EXECUTABLE" ""
                        "SOURCES;WINDOWS_SOURCES;NATIVE_SOURCES;LINK;WINDOWS_LINK" ${ARGN})
  if(WIN32)
    list(APPEND arg_SOURCES ${arg_WINDOWS_SOURCES})
    list(APPEND arg_LINK ${arg_WINDOWS_LINK})
  else()
    list(APPEND arg_SOURCES ${arg_NATIVE_SOURCES})
  endif()
endmacro()

function(_set_up_target name)
  target_include_directories(${name} PRIVATE ${INCLUDE_ROOT} ${PROJECT_SOURCE_DIR}/include)
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra -Werror>)
  target_link_libraries(${name} PRIVATE ${ARGN})
endfunction()

# An object library hands its objects only to direct users, and a static library drops those that
# merely register something at load. This interface hands all of them to every user.
function(_add_object_interface name)
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE $<TARGET_OBJECTS:${name}_objects> ${ARGN})
  add_dependencies(${name} ${name}_objects)
endfunction()

# A library. Its sources are compiled by the target <name>_objects.
function(add_module name)
  _parse_target_arguments(${ARGN})
  if(arg_SOURCES)
    add_library(${name}_objects OBJECT ${arg_SOURCES})
    _set_up_target(${name}_objects ${arg_LINK})
    _add_object_interface(${name} ${arg_LINK})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${arg_LINK})
  endif()
  target_include_directories(${name} INTERFACE ${INCLUDE_ROOT})
endfunction()

# The C++ and Python classes of .proto files, which are named by their path below proto/.
function(add_schema_library name)
  _parse_target_arguments(${ARGN})
  foreach(schema IN LISTS arg_SOURCES)
    string(REGEX REPLACE "\\.proto$" "" stem ${schema})
    list(APPEND generated ${SCHEMA_OUTPUT_DIR}/${stem}.pb.cc ${SCHEMA_OUTPUT_DIR}/${stem}.pb.h)
  endforeach()
  # A file's code also depends on the files that it imports.
  set(inputs ${arg_SOURCES})
  foreach(library IN LISTS arg_LINK)
    list(APPEND inputs $<TARGET_PROPERTY:${library},SCHEMA_FILES>)
  endforeach()
  add_custom_command(
    OUTPUT ${generated}
    COMMAND ${PROTOC} -I. -I${DEPENDENCY_DIR}/include --cpp_out=${SCHEMA_OUTPUT_DIR}
            --python_out=${SCHEMA_OUTPUT_DIR} ${arg_SOURCES}
    DEPENDS ${inputs}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/proto
    COMMENT "Generating ${name}")
  add_library(${name}_objects OBJECT ${generated})
  target_include_directories(${name}_objects PRIVATE ${SCHEMA_OUTPUT_DIR})
  # Without NDEBUG the generated code complains about proto2 strings that are not UTF-8.
  target_compile_definitions(${name}_objects PRIVATE NDEBUG)
  target_compile_options(${name}_objects PRIVATE -Wno-deprecated-declarations)
  target_link_libraries(${name}_objects PRIVATE protobuf::libprotobuf ${arg_LINK})
  _add_object_interface(${name} protobuf::libprotobuf ${arg_LINK})
  target_include_directories(${name} SYSTEM INTERFACE ${SCHEMA_OUTPUT_DIR})
  list(TRANSFORM arg_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/proto/)
  set_target_properties(${name} PROPERTIES SCHEMA_FILES "${arg_SOURCES}")
endfunction()

# Has the linker send the calls of a function of `library` through a wrapper of the same signature
# in `source`, one of `target`'s (--wrap), and gives that source the function's symbol as `macro`.
# The symbol is the one that the regular expression `symbol_pattern` matches.
function(wrap_function target library symbol_pattern macro source)
  get_target_property(location ${library} LOCATION)
  execute_process(COMMAND ${CMAKE_NM} --defined-only --extern-only ${location}
                  OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
  if(NOT symbols MATCHES " (${symbol_pattern})")
    message(FATAL_ERROR "${location} has no symbol like ${symbol_pattern}")
  endif()
  target_link_options(${target} INTERFACE LINKER:--wrap=${CMAKE_MATCH_1})
  set_property(SOURCE ${source} APPEND PROPERTY COMPILE_DEFINITIONS ${macro}="${CMAKE_MATCH_1}")
endfunction()

# A Windows program, or with SHARED a DLL, for tests to start or load. Nothing in a native build.
function(add_test_program name)
  if(NOT WIN32)
    return()
  endif()
  _parse_target_arguments(${ARGN})
  if(arg_SHARED)
    add_library(${name} SHARED ${arg_SOURCES})
    set_target_properties(${name} PROPERTIES PREFIX "")
    target_link_options(${name} PRIVATE -Wl,--exclude-all-symbols)
  else()
    add_executable(${name} ${arg_SOURCES})
  endif()
  _set_up_target(${name} ${arg_LINK})
endfunction()

# A binary that we ship: SHARED or EXECUTABLE. Package.cmake adds its version and installs it.
function(add_product name)
  add_test_program(${name} ${ARGN})
endfunction()

function(_set_up_test name)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${TEST_TIMEOUT_SECONDS})
  if(WIN32)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine)
  endif()
endfunction()

# A folder's one GoogleTest program.
function(add_module_test name)
  _parse_target_arguments(${ARGN})
  if(NOT arg_SOURCES)
    return()
  endif()
  add_executable(${name} ${arg_SOURCES})
  if(WIN32)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/wine_process_starts.cc)
  endif()
  _set_up_target(${name} ${arg_LINK} GTest::gmock_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  _set_up_test(${name})
endfunction()

# The unittest script <name>.py, which drives the Windows programs listed after DEPENDS.
function(add_system_test name)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(arg "" "" DEPENDS ${ARGN})
  add_custom_target(${name})
  add_dependencies(${name} trust_authority record_schemas upload_schemas ${arg_DEPENDS})
  add_test(NAME ${name} COMMAND ${PYTHON_RUN} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.py -v)
  _set_up_test(${name})
endfunction()

# A libFuzzer target, with a short run from the seeds in corpus/<name> as its test.
function(add_fuzzer name)
  if(NOT FUZZING)
    return()
  endif()
  _parse_target_arguments(${ARGN})
  add_executable(${name} ${arg_SOURCES})
  _set_up_target(${name} ${arg_LINK})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  # What the run discovers goes to the first folder, so the seeds stay as they are.
  set(findings ${CMAKE_CURRENT_BINARY_DIR}/corpus/${name})
  file(MAKE_DIRECTORY ${findings})
  add_test(NAME ${name} COMMAND ${name} -max_total_time=10 -seed=1 -close_fd_mask=3 ${findings}
                                ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  _set_up_test(${name})
endfunction()
