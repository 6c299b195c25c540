#include "changepassword.h"

#include "app/globalservices.h"
#include "app/navigator.h"
#include "core/logging.h"
#include "models/user.h"
#include "services/accountstore.h"

namespace {

/** Puts the new password into the saved account of `email`, if there is one. */
QCoro::Task<> rememberNewPassword(AccountStore store, QString email, QString password)
{
    const bool updated = co_await store.updatePassword(email, password);
    if (!updated)
        qCInfo(lcPages) << "password changed; no saved account was updated";
}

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

ChangePassword::ChangePassword(QObject *parent) : PageObject(parent) {}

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
    assign(m_email, email, &ChangePassword::emailChanged);
}

void ChangePassword::setCurrentPassword(const QString &value)
{
    assign(m_current, value, &ChangePassword::fieldsChanged);
}

void ChangePassword::setNewPassword(const QString &value)
{
    assign(m_new, value, &ChangePassword::fieldsChanged);
}

void ChangePassword::setConfirmPassword(const QString &value)
{
    assign(m_confirm, value, &ChangePassword::fieldsChanged);
}

void ChangePassword::_onTapChange()
{
    launch(change());
}

QCoro::Task<> ChangePassword::change()
{
    if (busy())
        co_return;
    // Characters, not UTF-16 units.
    if (m_new.toUcs4().size() < minimumLength) {
        globals().errorSnackBar(QStringLiteral("Password should have minimum 8 character"));
        co_return;
    }
    if (m_new != m_confirm) {
        globals().errorSnackBar(QStringLiteral("Password not matched"));
        co_return;
    }
    const BusyScope busy(this);
    const AuthService::PasswordChange outcome =
        co_await guarded(AuthService().PasswordChangeRequest(m_current, m_new, m_confirm));
    switch (outcome) {
    case AuthService::PasswordChange::Failed:
        // The error interceptor showed the server's message; the screen stays.
        co_return;
    case AuthService::PasswordChange::Changed:
        globals().successSnackBar(QStringLiteral("Password Changed sucessfully"));
        // The saved account follows, or the next switch to it would fail.
        if (m_hasUser && !m_email.isEmpty())
            launch(rememberNewPassword(AccountStore(), m_email, m_new));
        break;
    case AuthService::PasswordChange::NotChanged:
        globals().errorSnackBar(QStringLiteral("something went wrong"));
        break;
    }
    navigator().pop();
}
