#pragma once

#include <string>

namespace tavlo {

/** An answer that is an error of the HTTP layer itself: status and the message the client shows. */
struct HttpError
{
    int status;
    std::string message;
};

} // namespace tavlo
