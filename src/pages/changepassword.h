#pragma once

#include "pageobject.h"
#include "services/authservice.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

/**
 * "Change Password". The e-mail of the given user is shown read-only (empty
 * and editable without a user; its value is not used). "Change" checks, in
 * this order: a new password of at least 8 characters, then the confirmation
 * matching it; then sends the change and closes the screen, except when the
 * request failed (the server's message was shown): the screen then stays.
 */
class ChangePassword : public PageObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(ChangePassword)
    /** The route argument: the current user, or nothing. */
    Q_PROPERTY(QVariant user READ user WRITE setUser NOTIFY userChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(bool emailReadOnly READ emailReadOnly NOTIFY userChanged)
    Q_PROPERTY(
        QString currentPassword READ currentPassword WRITE setCurrentPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY fieldsChanged)
    Q_PROPERTY(
        QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY fieldsChanged)

public:
    static constexpr int minimumLength = 8;

    explicit ChangePassword(QObject *parent = nullptr);
    ~ChangePassword() override;

    [[nodiscard]] QVariant user() const { return m_user; }
    void setUser(const QVariant &user);
    [[nodiscard]] QString email() const { return m_email; }
    void setEmail(const QString &email);
    [[nodiscard]] bool emailReadOnly() const { return m_hasUser; }
    [[nodiscard]] QString currentPassword() const { return m_current; }
    void setCurrentPassword(const QString &value);
    [[nodiscard]] QString newPassword() const { return m_new; }
    void setNewPassword(const QString &value);
    [[nodiscard]] QString confirmPassword() const { return m_confirm; }
    void setConfirmPassword(const QString &value);

    /** "Change". */
    Q_INVOKABLE void _onTapChange();
    QCoro::Task<> change();

Q_SIGNALS:
    void userChanged();
    void emailChanged();
    void fieldsChanged();

private:
    QVariant m_user;
    bool m_hasUser = false;
    QString m_email;
    QString m_current;
    QString m_new;
    QString m_confirm;
};
