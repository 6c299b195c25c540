#pragma once

class Navigator;

/**
 * The application's smoke run: opens every built screen that needs no
 * argument record, one after the other, then returns to the splash screen
 * and quits with 0 when no warning was logged, 1 otherwise.
 */
namespace SelfTest {

/** Starts the tour on the event loop; `warningCount` is read at the end. */
void start(Navigator &navigator, const int &warningCount);

} // namespace SelfTest
