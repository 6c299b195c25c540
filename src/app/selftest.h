#pragma once

class Navigator;
class QObject;

/**
 * The application's smoke run: opens every built screen that needs no
 * argument record, one after the other, each as soon as the one before is
 * shown and settled, then returns to the splash screen and quits with 0 when
 * no warning was logged, 1 otherwise (also when a screen never shows).
 */
namespace SelfTest {

/** Starts the tour on the event loop; `window` is the loaded window, `warningCount` is read at the end. */
void start(Navigator &navigator, QObject *window, const int &warningCount);

} // namespace SelfTest
