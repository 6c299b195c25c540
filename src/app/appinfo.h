#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

/** The settings that views show as content (support e-mail, company name, version). */
class AppInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_DISABLE_COPY_MOVE(AppInfo)
    Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString companyName READ companyName CONSTANT)

public:
    explicit AppInfo(QObject *parent = nullptr) : QObject(parent) {}

    /** AppConfig::supportEmail of the process. */
    [[nodiscard]] QString supportEmail() const;
    [[nodiscard]] QString version() const;
    /** AppConfig::companyName of the process. */
    [[nodiscard]] QString companyName() const;

    static AppInfo *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);
};
