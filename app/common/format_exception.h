#pragma once

#include <QtCore/QString>

#include "common/future_ext.h"

namespace common {

// Text or data that does not have the expected shape (a JSON reply that a
// reader rejects, a header that does not parse).
class FormatException : public Error
{
public:
    using Error::Error;
};

} // namespace common
