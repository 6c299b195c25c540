#pragma once

namespace tavlo {

class Router;

/** Adds the routes of every area to the router (see areas.cpp). */
void addRoutes(Router &router);

} // namespace tavlo
