#pragma once

#include <cstdio>
#include <exception>

namespace crash_reporter {

// Runs the body of the export `name`. An exception is reported on standard error, without the log
// since memory may have run out, and then goes on to the host.
template <typename Body>
auto RunExport(const char* name, const Body& body) {
  try {
    return body();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "faultwarden: exception in %s: %s\n", name, error.what());
    std::fflush(stderr);
    throw;
  } catch (...) {
    std::fprintf(stderr, "faultwarden: exception in %s\n", name);
    std::fflush(stderr);
    throw;
  }
}

}  // namespace crash_reporter
