#pragma once

#include <chrono>

/**
 * The fixed waits of the application in one place. Tests shorten them; nothing
 * else writes them.
 */
struct Delays
{
    /** The splash screen's wait before it opens home or sign-in. */
    static inline std::chrono::milliseconds splashRedirect{6000};
    /** While the server cannot be reached, the splash screen asks again after this long. */
    static inline std::chrono::milliseconds splashRetry{5000};
    /** How long a snackbar shows; the same message is not shown twice meanwhile. */
    static inline std::chrono::milliseconds snackBar{4000};
    /** Type-ahead suggestions after the last keystroke. */
    static inline std::chrono::milliseconds typeAhead{500};
    /** The longest gap between two characters of one keyboard-wedge scan. */
    static inline std::chrono::milliseconds scannerGap{4000};
    /** The WhatsApp payment reminder opens this long after its tap. */
    static inline std::chrono::milliseconds paymentReminder{3000};
    /** The online order inbox and the home screen's badge ask for new orders this often. */
    static inline std::chrono::milliseconds onlineOrdersRefresh{30000};
    /** How long the network time server may take to answer before the device clock is used. */
    static inline std::chrono::milliseconds networkTime{2000};
    /** After a save, closing the share modal returns home this long after. */
    static inline std::chrono::milliseconds shareModalClose{50};
    /** After a save, a finished A4 invoice returns home this long after. */
    static inline std::chrono::milliseconds afterInvoicePrint{400};
};
