#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

/**
 * The expiry dialog's choice of days: one of the radio choices (7 at first),
 * or a whole number typed into "Custom Expiry". A typed text that is not a
 * whole number from 0 to 36500 leaves the days as they were; typing does not
 * move the radio mark.
 */
class ExpiryFilterContent : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(ExpiryFilterContent)
    Q_PROPERTY(int days READ days NOTIFY daysChanged)
    /** The radio choice that is marked. */
    Q_PROPERTY(int chosen READ chosen NOTIFY chosenChanged)
    Q_PROPERTY(QVariantList choices READ choices CONSTANT)

public:
    explicit ExpiryFilterContent(QObject *parent = nullptr) : QObject(parent) {}

    static constexpr int maxDays = 36500;

    [[nodiscard]] int days() const { return m_days; }
    [[nodiscard]] int chosen() const { return m_chosen; }
    [[nodiscard]] static QVariantList choices() { return {7, 15, 30, 90, 180}; }

    Q_INVOKABLE void choose(int days);
    Q_INVOKABLE void customEdited(const QString &text);

Q_SIGNALS:
    void daysChanged();
    void chosenChanged();

private:
    void setDays(int days);

    int m_days = 7;
    int m_chosen = 7;
};
