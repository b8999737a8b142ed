#pragma once

#include <utility>

#include "absl/status/status.h"
#include "absl/status/statusor.h"
#include "tessel/util/status/status_builder.h"

// Returns from the calling function if `expression` is a failure, adding this place to its trace.
// The macro ends in a util::StatusBuilder, so context may follow:
//
//   RETURN_IF_ERROR(Parse(bytes)) << "in level " << level;
#define RETURN_IF_ERROR(expression)                                    \
  if (::absl::Status macro_status = (expression); macro_status.ok()) { \
  } else                                                               \
    return ::util::StatusBuilder(std::move(macro_status))

// Moves the value of an absl::StatusOr into `target`, which may be a declaration, or returns its
// failure as RETURN_IF_ERROR does. Expands to several statements.
//
//   ASSIGN_OR_RETURN(std::unique_ptr<Queue> queue, MakeQueue());
#define ASSIGN_OR_RETURN(target, expression) \
  ASSIGN_OR_RETURN_VIA(STATUS_MACRO_NAME(__COUNTER__), target, expression)

#define ASSIGN_OR_RETURN_VIA(result, target, expression)                      \
  auto result = (expression);                                                 \
  if (!result.ok()) return ::util::StatusBuilder(std::move(result).status()); \
  target = *std::move(result)

#define STATUS_MACRO_NAME(number) STATUS_MACRO_PASTE(macro_result_, number)
#define STATUS_MACRO_PASTE(prefix, number) prefix##number
