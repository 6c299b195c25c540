#include "changepassword.h"

#include "app/globalservices.h"
#include "core/locator.h"
#include "models/user.h"

#include <QPointer>

namespace {

/** The e-mail of a route argument that carries a user, if it does. */
std::optional<QString> emailOf(const QVariant &user)
{
    if (!user.isValid() || user.isNull())
        return std::nullopt;
    if (user.metaType() == QMetaType::fromType<User>())
        return user.value<User>().email.value_or(QString());
    // A map with "email" (a user handed over from QML).
    const QVariantMap map = user.toMap();
    if (map.isEmpty())
        return std::nullopt;
    const QVariant email = map.value(QStringLiteral("email"));
    return email.isNull() ? QString() : email.toString();
}

} // namespace

ChangePassword::ChangePassword(QObject *parent) : QObject(parent) {}

ChangePassword::~ChangePassword() = default;

void ChangePassword::setUser(const QVariant &user)
{
    m_user = user;
    const std::optional<QString> email = emailOf(user);
    m_hasUser = email.has_value();
    Q_EMIT userChanged();
    setEmail(email.value_or(QString()));
}

void ChangePassword::setEmail(const QString &email)
{
    if (m_email == email)
        return;
    m_email = email;
    Q_EMIT emailChanged();
}

void ChangePassword::setCurrentPassword(const QString &value)
{
    if (m_current == value)
        return;
    m_current = value;
    Q_EMIT fieldsChanged();
}

void ChangePassword::setNewPassword(const QString &value)
{
    if (m_new == value)
        return;
    m_new = value;
    Q_EMIT fieldsChanged();
}

void ChangePassword::setConfirmPassword(const QString &value)
{
    if (m_confirm == value)
        return;
    m_confirm = value;
    Q_EMIT fieldsChanged();
}

void ChangePassword::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void ChangePassword::_onTapChange()
{
    change();
}

QCoro::Task<> ChangePassword::change()
{
    auto &globals = locator().get<GlobalServices>();
    if (m_busy)
        co_return;
    // Characters, not UTF-16 units.
    if (m_new.toUcs4().size() < minimumLength) {
        globals.errorSnackBar(QStringLiteral("Password should have minimum 8 character"));
        co_return;
    }
    if (m_new != m_confirm) {
        globals.errorSnackBar(QStringLiteral("Password not matched"));
        co_return;
    }
    QPointer<ChangePassword> self(this);
    setBusy(true);
    const AuthService::PasswordChange outcome =
        co_await AuthService().PasswordChangeRequest(m_current, m_new, m_confirm);
    if (self)
        setBusy(false);
    switch (outcome) {
    case AuthService::PasswordChange::Failed:
        // The error interceptor showed the server's message; the screen stays.
        co_return;
    case AuthService::PasswordChange::Changed:
        globals.successSnackBar(QStringLiteral("Password Changed sucessfully"));
        break;
    case AuthService::PasswordChange::NotChanged:
        globals.errorSnackBar(QStringLiteral("something went wrong"));
        break;
    }
    if (self)
        globals.navigator()->pop();
}
