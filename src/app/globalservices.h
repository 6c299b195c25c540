#pragma once

#include "navigator.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;
class QJSEngine;

/**
 * Transient messages and the blocking loader, shown over the current screen of
 * the one navigator. With no screen on the stack they do nothing. The window
 * shows what the signals ask for; tests read the same signals.
 */
class GlobalServices final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_DISABLE_COPY_MOVE(GlobalServices)
    Q_PROPERTY(Navigator *navigator READ navigator CONSTANT)

public:
    enum class SnackKind { Error, Success, Info };
    Q_ENUM(SnackKind)

    explicit GlobalServices(std::shared_ptr<Navigator> navigator, QObject *parent = nullptr);
    ~GlobalServices() override;

    [[nodiscard]] Navigator *navigator() const { return m_navigator.get(); }

    /** White text on red. */
    Q_INVOKABLE void errorSnackBar(const QString &message);
    /** White text on green. */
    Q_INVOKABLE void successSnackBar(const QString &message);
    /** White text on orange (#F57C00). */
    Q_INVOKABLE void infoSnackBar(const QString &message);
    /** A modal sheet with a spinner; the caller closes it by popping the navigator. */
    Q_INVOKABLE void showBottomSheetLoader();

    [[nodiscard]] static QColor colorFor(SnackKind kind);

    /** QML's access: the locator's instance, owned by C++. */
    static GlobalServices *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

Q_SIGNALS:
    void snackBarRequested(const QString &message, GlobalServices::SnackKind kind,
                           const QColor &background);

private:
    void snack(const QString &message, SnackKind kind);

    std::shared_ptr<Navigator> m_navigator;
};
