#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

/** The settings that views show as content (the support e-mail address). */
class AppInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_DISABLE_COPY_MOVE(AppInfo)
    Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)

public:
    explicit AppInfo(QObject *parent = nullptr) : QObject(parent) {}

    /** AppConfig::supportEmail of the process. */
    [[nodiscard]] QString supportEmail() const;
    [[nodiscard]] QString version() const;

    static AppInfo *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);
};
