#include "barcodekeyboardlistener.h"

#include "app/globalservices.h"
#include "app/navigator.h"
#include "core/locator.h"
#include "core/logging.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>

#include <algorithm>
#include <exception>

namespace {

const QString kLineFeed = QStringLiteral("\n");

/** Highest logical key that stands for a character: the first 256 code points. */
constexpr int kLastCharacterKey = 0xFF;

/** Whether the item with the keyboard focus takes typed text (a text field). */
bool focusTakesText()
{
    QObject *focus = QGuiApplication::focusObject();
    if (!focus)
        return false;
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focus, &query);
    return query.value(Qt::ImEnabled).toBool();
}

bool isEnter(const QKeyEvent &event)
{
    // Return is the main keyboard's Enter; some platforms report it as Enter
    // without the keypad flag. The keypad's own Enter carries the flag.
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

/** The logical key: Qt's key code, or the produced character's code point when Qt has none. */
int logicalKey(const QKeyEvent &event)
{
    const int key = event.key();
    if (key != 0 && key != Qt::Key_unknown)
        return key;
    const QString text = event.text();
    return text.isEmpty() ? Qt::Key_unknown : static_cast<int>(text.toUcs4().value(0));
}

bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

Navigator *appNavigator()
{
    if (!locator().isRegistered<GlobalServices>())
        return nullptr;
    return locator().get<GlobalServices>().navigator();
}

} // namespace

BarcodeKeyboardListener::BarcodeKeyboardListener(QObject *page, Callback onBarcodeScanned,
                                                 std::chrono::milliseconds bufferDuration)
    : QObject(page), m_onBarcodeScanned(std::move(onBarcodeScanned)),
      m_bufferDuration(bufferDuration), m_clock([] { return std::chrono::steady_clock::now(); })
{
    try {
        m_navigator = appNavigator();
        if (m_navigator && m_navigator->hasScreen())
            m_entryId = m_navigator->entries().back().id;
        if (QCoreApplication::instance())
            QCoreApplication::instance()->installEventFilter(this);
    } catch (const std::exception &error) {
        qCWarning(lcPlatform) << "keyboard scanner: could not start:" << error.what();
    }
}

BarcodeKeyboardListener::~BarcodeKeyboardListener()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_queue.clear();
}

bool BarcodeKeyboardListener::isOnTop() const
{
    if (m_entryId == 0)
        return true; // no navigator when it started: nothing can cover it
    if (!m_navigator || !m_navigator->hasScreen())
        return false;
    return m_navigator->entries().back().id == m_entryId;
}

void BarcodeKeyboardListener::resetScannedCharCodes()
{
    m_scannedChars.clear();
    m_lastEventTime.reset();
}

bool BarcodeKeyboardListener::eventFilter(QObject *watched, QEvent *event)
{
    // A key event reaches the window first and then the items inside it, each
    // passing through this filter: only the window's delivery is taken, so
    // every key counts once.
    if (event->type() == QEvent::KeyPress && watched && watched->isWindowType()) {
        try {
            _keyBoardCallback(*static_cast<QKeyEvent *>(event));
        } catch (const std::exception &error) {
            qCWarning(lcPlatform) << "keyboard scanner: a key was lost:" << error.what();
        } catch (...) {
            qCWarning(lcPlatform) << "keyboard scanner: a key was lost";
        }
    }
    return false; // the key goes on to the screen unchanged
}

std::optional<QString> BarcodeKeyboardListener::characterOf(const QKeyEvent &event)
{
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    if (isEnter(event))
        return keypad ? std::nullopt : std::optional(kLineFeed);
    if (event.key() == Qt::Key_Shift)
        return QString(); // Shift only changes the next character
    if (keypad || logicalKey(event) > kLastCharacterKey)
        return std::nullopt;
    const QString text = event.text();
    if (!text.isEmpty() && !hasControlCharacter(text))
        return text;
    // No printable text (a control combination): the key's own label.
    return QString(QChar(logicalKey(event)));
}

void BarcodeKeyboardListener::_keyBoardCallback(const QKeyEvent &event)
{
    const std::optional<QString> character = characterOf(event);
    if (!character)
        return;
    if (!isOnTop()) {
        // Typed on a screen above ours: not ours, and neither is what came before.
        m_queue.clear();
        resetScannedCharCodes();
        return;
    }
    if (character->isEmpty())
        return;
    m_queue.push_back(Queued{*character, m_clock(), focusTakesText()});
    if (!m_drainScheduled) {
        m_drainScheduled = true;
        QMetaObject::invokeMethod(this, &BarcodeKeyboardListener::drainQueue, Qt::QueuedConnection);
    }
}

void BarcodeKeyboardListener::drainQueue()
{
    m_drainScheduled = false;
    const QPointer<BarcodeKeyboardListener> alive(this);
    while (alive && !m_queue.empty()) {
        const Queued next = m_queue.front();
        m_queue.pop_front();
        try {
            onKeyEvent(next.character, next.at, next.intoField);
        } catch (const std::exception &error) {
            qCWarning(lcPlatform) << "keyboard scanner: a code was lost:" << error.what();
            resetScannedCharCodes();
        } catch (...) {
            qCWarning(lcPlatform) << "keyboard scanner: a code was lost";
            resetScannedCharCodes();
        }
    }
}

void BarcodeKeyboardListener::checkPendingCharCodesToClear(TimePoint now,
                                                           std::chrono::milliseconds gap)
{
    if (m_lastEventTime && *m_lastEventTime < now - gap)
        resetScannedCharCodes();
}

void BarcodeKeyboardListener::onKeyEvent(const QString &character, TimePoint now, bool intoField)
{
    checkPendingCharCodesToClear(now, intoField ? std::min(m_bufferDuration, fieldScanGap)
                                                : m_bufferDuration);
    m_lastEventTime = now;
    if (character == kLineFeed) {
        const QString code = m_scannedChars.join(QString());
        resetScannedCharCodes();
        if (m_onBarcodeScanned)
            m_onBarcodeScanned(code);
        return;
    }
    m_scannedChars.append(character);
}
