# The archive that a host's developer unpacks, and the version resources of its binaries.

function(_ship name description)
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set(file_name ${name}.dll)
    set(file_type VFT_DLL)
    target_include_directories(${name} INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                                                 $<INSTALL_INTERFACE:include>)
    add_library(tallyhost::${name} ALIAS ${name})
  else()
    set(file_name ${name}.exe)
    set(file_type VFT_APP)
    add_executable(tallyhost::${name} ALIAS ${name})
  endif()
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/version.rc.in ${name}.rc @ONLY)
  target_sources(${name} PRIVATE ${PROJECT_BINARY_DIR}/${name}.rc)

  install(TARGETS ${name} EXPORT tallyhost RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
  install(CODE "
    set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    file(MAKE_DIRECTORY \"\${root}/symbols\")
    execute_process(
      COMMAND ${CMAKE_OBJCOPY} --only-keep-debug bin/${file_name} symbols/${file_name}.debug
      WORKING_DIRECTORY \"\${root}\" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(
      COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=symbols/${file_name}.debug
              bin/${file_name}
      WORKING_DIRECTORY \"\${root}\" COMMAND_ERROR_IS_FATAL ANY)")
endfunction()

_ship(tallyhost "Telemetry recorder")
_ship(faultwarden "Crash reporting")
_ship(faultbay_handler "Crash handler")

install(DIRECTORY include docs DESTINATION .)
install(DIRECTORY proto DESTINATION . FILES_MATCHING PATTERN *.proto)
install(FILES examples/CMakeLists.txt examples/host.c DESTINATION examples)
install(FILES README.md DESTINATION .)

install(DIRECTORY ${DEPENDENCY_DIR}/share/licenses DESTINATION .)
install(FILES /usr/share/doc/mingw-w64-common/copyright DESTINATION licenses RENAME mingw-w64.txt)
install(FILES /usr/share/doc/gcc-mingw-w64-base/copyright DESTINATION licenses
        RENAME gcc-runtime.txt)

include(CMakePackageConfigHelpers)
write_basic_package_version_file(tallyhost-config-version.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tallyhost-config-version.cmake DESTINATION lib/cmake/tallyhost)
install(EXPORT tallyhost NAMESPACE tallyhost:: FILE tallyhost-config.cmake
        DESTINATION lib/cmake/tallyhost)

set(CPACK_GENERATOR ZIP)
set(CPACK_SYSTEM_NAME windows-x64)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/dist)
include(CPack)
