/*
 * Edits a party's name, phone and address and closes the screen with the resulting Party. save()
 * launches saveTask(), which checks the fields, creates or updates through m_cubit, and pops the
 * party built by savedFrom(); the opener unpacks it with savedParty(). A failed save leaves the
 * screen open, and its message comes from the stateChanged handler, not from saveTask().
 */
#include "createpartypage.h"

#include "app/globalservices.h"
#include "app/navigator.h"

#include <QRegularExpression>

CreatePartyPage::CreatePartyPage(QObject *parent) : PageObject(parent)
{
    connect(&m_cubit, &PartyCubit::stateChanged, this, [this] {
        // The server's own message was shown by the backend client; anything
        // else (no connection) is said here, so no failure goes unnoticed.
        if (const auto *error = std::get_if<PartyError>(&m_cubit.state());
            error && !error->reported)
            globals().errorSnackBar(error->message);
    });
}

void CreatePartyPage::setArguments(const QVariant &arguments)
{
    // An argument of another type is ignored and the fields stay as they are.
    if (!arguments.canConvert<CreatePartyArguments>())
        return;
    m_args = arguments.value<CreatePartyArguments>();
    m_name = m_args.name;
    m_phone = m_args.phoneNumber;
    m_address = m_args.address;
    Q_EMIT argumentsChanged();
    Q_EMIT fieldsChanged();
}

QString CreatePartyPage::title() const
{
    return QStringLiteral("Create ") + m_args.type + QStringLiteral(" part");
}

void CreatePartyPage::setName(const QString &name)
{
    assign(m_name, name, &CreatePartyPage::fieldsChanged);
}

void CreatePartyPage::setPhoneNumber(const QString &phone)
{
    assign(m_phone, phone.left(phoneDigits), &CreatePartyPage::fieldsChanged);
}

void CreatePartyPage::setAddress(const QString &address)
{
    assign(m_address, address, &CreatePartyPage::fieldsChanged);
}

// The opener gets no value when the screen was left without a party, so it can tell a cancel from
// a save.
std::optional<Party> CreatePartyPage::savedParty(const QVariant &result)
{
    if (!result.canConvert<Party>())
        return std::nullopt;
    return result.value<Party>();
}

bool CreatePartyPage::check()
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]*$"));
    QString nameError;
    if (m_name.trimmed().size() < minimumNameLength)
        nameError = QStringLiteral("Minimum 3 character");
    QString phoneError;
    // Length is tested first, so a short entry with letters gets the length message, and "Digits
    // only" appears once it is long enough.
    if (m_phone.size() < phoneDigits)
        phoneError = QStringLiteral("Minimum 10-digit");
    else if (!digits.match(m_phone).hasMatch())
        phoneError = QStringLiteral("Digits only");
    // Both messages are worked out afresh on each call, so a corrected field loses its old one
    // here.
    if (nameError != m_nameError || phoneError != m_phoneError) {
        m_nameError = nameError;
        m_phoneError = phoneError;
        Q_EMIT errorsChanged();
    }
    return nameError.isEmpty() && phoneError.isEmpty();
}

// Call it only after a successful save, while the cubit still holds that answer.
Party CreatePartyPage::savedFrom(const PartyInput &input) const
{
    // What the server answered, else the form as sent (an older backend
    // answers without the party).
    if (const auto *success = std::get_if<PartySuccess>(&m_cubit.state());
        success && success->party)
        return *success->party;
    Party party;
    party._id = input.id;
    party.name = input.name;
    party.phoneNumber = input.phoneNumber;
    party.address = input.address;
    party.type = input.type;
    party.createdAt = tavlo::DateTime::now();
    party.balance = 0;
    party.total = 0;
    return party;
}

void CreatePartyPage::save()
{
    if (busy())
        return; // a double tap must not save twice
    launch(saveQuietly());
}

// Drops saveTask()'s bool, since launch() is given a task without a result.
QCoro::Task<> CreatePartyPage::saveQuietly()
{
    co_await saveTask();
}

QCoro::Task<bool> CreatePartyPage::saveTask()
{
    if (busy())
        co_return false;
    // Filled before the await, so typing during the save changes neither what is sent nor the
    // party handed back.
    PartyInput input;
    input.id = m_args.id;
    input.type = m_args.type;
    input.name = m_name.trimmed();
    input.phoneNumber = m_phone;
    input.address = m_address.trimmed();
    if (!check())
        co_return false;
    const BusyScope busy(this);
    bool saved = false;
    if (m_args.isNew())
        saved = co_await guarded(m_cubit.createParty(input));
    else
        saved = co_await guarded(m_cubit.updateParty(input));
    if (!saved)
        co_return false;
    globals().successSnackBar(QStringLiteral("Party created"));
    navigator().pop(QVariant::fromValue(savedFrom(input)));
    co_return true;
}
