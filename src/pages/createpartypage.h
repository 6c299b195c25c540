#pragma once

#include "models/party.h"
#include "models/partyargs.h"
#include "pageobject.h"
#include "state/partycubit.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

/**
 * The party editor ("/create_party"): a new party when the arguments' id is
 * empty, else that party. "Save" checks the name (at least 3 characters) and
 * the phone number (10 digits), creates or updates the party, says "Party
 * created" and closes with the saved party as its result, so an opener can
 * await it:
 *
 *     const QVariant result = co_await navigator().pushNamedForResult(Routes::createParty, args);
 *     if (const auto party = CreatePartyPage::savedParty(result)) ...
 *
 * A second "Save" while one runs is ignored; a failed save leaves the editor
 * open with what was typed.
 */
class CreatePartyPage : public PageObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(CreatePartyPage)
    /** The route argument: `CreatePartyArguments`. */
    Q_PROPERTY(QVariant arguments READ arguments WRITE setArguments NOTIFY argumentsChanged)
    /** "Create customer part" or "Create supplier part", for editing too. */
    Q_PROPERTY(QString title READ title NOTIFY argumentsChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY fieldsChanged)
    Q_PROPERTY(QString phoneNumber READ phoneNumber WRITE setPhoneNumber NOTIFY fieldsChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY fieldsChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY errorsChanged)
    Q_PROPERTY(QString phoneError READ phoneError NOTIFY errorsChanged)
    Q_PROPERTY(int phoneLength READ phoneLength CONSTANT)

public:
    static constexpr int minimumNameLength = 3;
    static constexpr int phoneDigits = 10;

    explicit CreatePartyPage(QObject *parent = nullptr);

    [[nodiscard]] QVariant arguments() const { return QVariant::fromValue(m_args); }
    void setArguments(const QVariant &arguments);
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString &name);
    [[nodiscard]] QString phoneNumber() const { return m_phone; }
    void setPhoneNumber(const QString &phone);
    [[nodiscard]] QString address() const { return m_address; }
    void setAddress(const QString &address);
    [[nodiscard]] QString nameError() const { return m_nameError; }
    [[nodiscard]] QString phoneError() const { return m_phoneError; }
    [[nodiscard]] int phoneLength() const { return phoneDigits; }
    [[nodiscard]] PartyCubit &cubit() { return m_cubit; }

    /** The party an editor closed with; nothing when it was left without saving. */
    [[nodiscard]] static std::optional<Party> savedParty(const QVariant &result);

    /** "Save". */
    Q_INVOKABLE void save();
    /** Checks, then creates or updates; true when the party was saved (the editor then closed). */
    QCoro::Task<bool> saveTask();

Q_SIGNALS:
    void argumentsChanged();
    void fieldsChanged();
    void errorsChanged();

private:
    QCoro::Task<> saveQuietly();
    [[nodiscard]] bool check();
    [[nodiscard]] Party savedFrom(const PartyInput &input) const;

    PartyCubit m_cubit;
    CreatePartyArguments m_args;
    QString m_name;
    QString m_phone;
    QString m_address;
    QString m_nameError;
    QString m_phoneError;
};
