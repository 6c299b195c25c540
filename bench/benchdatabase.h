#pragma once

#include <string>

namespace tavlo::bench {

/** The PostgreSQL URL `url` with its database replaced by `name`. */
inline std::string withDatabase(const std::string &url, const std::string &name)
{
    auto scheme = url.find("://");
    auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    auto query = url.find('?');
    std::string base = slash == std::string::npos ? url.substr(0, query) : url.substr(0, slash);
    return base + "/" + name + (query == std::string::npos ? "" : url.substr(query));
}

} // namespace tavlo::bench
