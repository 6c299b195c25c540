/*
 * Holds the process's one registry, created on the first call.
 */
#include "locator.h"

Locator &locator()
{
    static Locator instance;
    return instance;
}
