#pragma once

#include "core/delays.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

class Navigator;
class QKeyEvent;

/**
 * Turns what a keyboard-wedge barcode scanner types into codes. A scanner of
 * this kind types the code's characters and then Enter, like a very fast
 * keyboard, so the listener watches every key press of the application (an
 * application-wide event filter) and hands over one code per Enter.
 *
 * A screen attaches one to its page object and passes the code on:
 *
 *     m_scanner = new BarcodeKeyboardListener(this, [this](const QString &code) {
 *         launch(_searchProductByBarcode(code));
 *     });
 *
 * The listener is a child of the page object, so it stops when the screen
 * closes. It serves only the screen that was on top of the navigator when it
 * was created, and only while that screen is still on top: a sale screen
 * covered by the checkout, a PIN prompt or the loader does not take the keys
 * typed there (they are dropped, and so is a code half collected).
 *
 * Key handler, for each key press (key releases are ignored):
 * - keys that stand for no character among the first 256 code points
 *   (function keys, arrows, modifiers, every key of the numeric keypad) are
 *   ignored, except Enter of the main keyboard and Left Shift;
 * - Enter queues a line feed, Shift queues nothing, any other key the
 *   character it produces.
 *
 * Collector, for each queued character (run on the event loop, after the key
 * event has been delivered): when the previous character came more than
 * `bufferDuration` earlier, the characters collected so far are dropped; a
 * line feed hands the collected characters over as one code (possibly empty)
 * and starts afresh; any other character is collected.
 *
 * Keys typed into a text field (a line's quantity, a price in a dialog) are
 * the field's when they come at a person's pace: while a field has the focus
 * the longest pause inside a code is `fieldScanGap`, which a scanner keeps
 * to and a person does not, so "12" and Enter typed into a quantity never
 * look up the product whose code is 12. A scan into a field still counts.
 *
 * Errors inside the handler, the collector or the callback are logged and
 * swallowed: the listener keeps running.
 */
class BarcodeKeyboardListener final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BarcodeKeyboardListener)

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Callback = std::function<void(const QString &code)>;

    /**
     * Starts listening for the screen of `page` (the navigator's top entry now).
     * `onBarcodeScanned` gets each complete code; `bufferDuration` is the longest
     * pause allowed between two characters of one code.
     */
    BarcodeKeyboardListener(QObject *page, Callback onBarcodeScanned,
                            std::chrono::milliseconds bufferDuration = Delays::scannerGap);
    ~BarcodeKeyboardListener() override;

    /** The longest pause inside a code typed while a text field has the focus. */
    static constexpr std::chrono::milliseconds fieldScanGap{50};

    [[nodiscard]] std::chrono::milliseconds bufferDuration() const { return m_bufferDuration; }
    /** The characters collected since the last code or reset. */
    [[nodiscard]] QStringList scannedChars() const { return m_scannedChars; }
    /** Whether its screen is the one on top (keys are taken only then). */
    [[nodiscard]] bool isOnTop() const;

    /** Drops the collected characters and forgets when the last one came. */
    void resetScannedCharCodes();

    /** Replaces the clock the gaps are measured with (tests). */
    void setClock(Clock clock) { m_clock = std::move(clock); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Queued
    {
        QString character;
        TimePoint at;
        /** Typed while a text field had the focus (see `fieldScanGap`). */
        bool intoField = false;
    };

    /** The character a key press puts into the queue; nothing for an ignored key. */
    [[nodiscard]] static std::optional<QString> characterOf(const QKeyEvent &event);
    void _keyBoardCallback(const QKeyEvent &event);
    void drainQueue();
    void onKeyEvent(const QString &character, TimePoint now, bool intoField);
    void checkPendingCharCodesToClear(TimePoint now, std::chrono::milliseconds gap);

    Callback m_onBarcodeScanned;
    std::chrono::milliseconds m_bufferDuration;
    Clock m_clock;
    QPointer<Navigator> m_navigator;
    /** The navigator entry of the listener's screen; 0 when there was none. */
    int m_entryId = 0;

    QStringList m_scannedChars;
    std::optional<TimePoint> m_lastEventTime;
    std::deque<Queued> m_queue;
    bool m_drainScheduled = false;
};
