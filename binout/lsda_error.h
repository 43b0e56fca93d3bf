// The error of the LSDA layer: a file that does not follow the LSDA layout.
#pragma once

#include "base/errors.h"

namespace sm {

class LsdaError : public FormatError {
 public:
  using FormatError::FormatError;
};

}  // namespace sm
