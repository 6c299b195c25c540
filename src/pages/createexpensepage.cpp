/*
 * Keeps an expense form and sends it through m_cubit. The id set by setExpenseId decides the path:
 * with one, opened() loads the entry and show() spreads it over the fields; without one, the form
 * starts empty. Header, amount and description live in their own members and are merged into a
 * copy of m_input only in save(), while the id and payment mode are written to m_input directly.
 */
#include "createexpensepage.h"

#include "app/globalservices.h"
#include "app/navigator.h"
#include "core/logging.h"
#include "services/expenseservice.h"

#include <QRegularExpression>

CreateExpensePage::CreateExpensePage(QObject *parent) : PageObject(parent) {}

CreateExpensePage::~CreateExpensePage() = default;

void CreateExpensePage::setExpenseId(const QVariant &id)
{
    m_expenseId = id;
    // An invalid, null or empty id all mean a new entry. Nothing is loaded here, so the id has to
    // be set before opened() runs.
    const QString text = id.isValid() && !id.isNull() ? id.toString() : QString();
    if (text.isEmpty())
        m_input.id.reset();
    else
        m_input.id = text;
    Q_EMIT expenseIdChanged();
}

void CreateExpensePage::setHeader(const QString &text)
{
    assign(m_header, text, &CreateExpensePage::fieldsChanged);
}

void CreateExpensePage::setAmount(const QString &text)
{
    if (assign(m_amount, text.left(maxAmountLength), &CreateExpensePage::fieldsChanged))
        assign(m_amountError, QString(), &CreateExpensePage::amountErrorChanged);
}

void CreateExpensePage::setDescription(const QString &text)
{
    assign(m_description, text, &CreateExpensePage::fieldsChanged);
}

void CreateExpensePage::setModeOfPayment(const QString &mode)
{
    // No choice is held as an absent value, not as an empty text, so clearing an unset mode counts
    // as no change and emits nothing.
    std::optional<QString> value;
    if (!mode.isEmpty())
        value = mode;
    if (value == m_input.modeOfPayment)
        return;
    m_input.modeOfPayment = value;
    Q_EMIT fieldsChanged();
}

QStringList CreateExpensePage::paymentModes()
{
    return {QStringLiteral("Cash"), QStringLiteral("Bank Transfer")};
}

void CreateExpensePage::opened()
{
    if (editing())
        launch(load());
}

void CreateExpensePage::retryLoad()
{
    if (editing() && !m_loading)
        launch(load());
}

void CreateExpensePage::setLoad(bool loading, const QString &error)
{
    if (loading == m_loading && error == m_loadError)
        return;
    m_loading = loading;
    m_loadError = error;
    Q_EMIT loadChanged();
}

// Replaces the whole form, unsaved typing included, and emits fieldsChanged once after every
// member is set, so a listener never reads a mix of old and new fields.
void CreateExpensePage::show(const ExpenseFormInput &input)
{
    m_input = input;
    m_header = input.header;
    m_amount = input.amount.value_or(QString()).left(maxAmountLength);
    m_description = input.description.value_or(QString());
    Q_EMIT fieldsChanged();
}

QCoro::Task<> CreateExpensePage::load()
{
    // Callers test editing() first, as reading an absent id is undefined. The copy also keeps the
    // id at hand across the await.
    const QString id = *m_input.id;
    setLoad(true, QString());
    const ApiResponse response = co_await guarded(ExpenseService().getExpenseById(id));
    std::optional<ExpenseFormInput> input;
    QString error;
    // A failed request, a body without "expense" and an entry fromMap rejects all leave `input`
    // empty. The detail goes to the log, the screen gets one fixed message.
    if (!response.isSuccess())
        error = response.message().value_or(response.errorText);
    else if (!response.body.is_object() || !response.body.contains("expense"))
        error = QStringLiteral("the answer holds no expense");
    else
        input = ExpenseFormInput::fromMap(response.body["expense"], &error);
    if (!input) {
        qCWarning(lcPages) << "the expense to edit could not be loaded:" << error;
        setLoad(false, QStringLiteral("Could not load this expense"));
        co_return;
    }
    input->id = id; // saving goes to the entry that was asked for
    // The form is filled before loading ends, so whoever reacts to loadChanged already finds the
    // entry in it.
    show(*input);
    setLoad(false, QString());
}

void CreateExpensePage::_onTapSave()
{
    launch(save());
}

QCoro::Task<> CreateExpensePage::save()
{
    if (busy() || m_loading || !m_loadError.isEmpty())
        co_return;
    // The amount travels as typed; the backend takes a plain decimal, as checked here.
    static const QRegularExpression plainDecimal(QStringLiteral(R"(^\s*\+?(\d+\.?\d*|\.\d+)\s*$)"));
    if (m_amount.trimmed().isEmpty()) {
        assign(m_amountError, QStringLiteral("Enter the amount"),
               &CreateExpensePage::amountErrorChanged);
        co_return;
    }
    // "250", "99.50", "+.5" and "12." pass; "-5", "1,000" and "." do not.
    if (!plainDecimal.match(m_amount).hasMatch()) {
        assign(m_amountError, QStringLiteral("Enter the amount as a number, e.g. 250 or 99.50"),
               &CreateExpensePage::amountErrorChanged);
        co_return;
    }
    ExpenseFormInput input = m_input;
    input.header = m_header;
    input.amount = m_amount;
    // An empty description is no description: it is sent as absent, never as a text.
    input.description.reset();
    if (!m_description.isEmpty())
        input.description = m_description;
    // A new entry is dated now; an edited one keeps the date it was loaded with.
    if (!editing())
        input.date = tavlo::DateTime::now();

    // No await lies between the busy() test and this line, so a second tap cannot slip in between.
    const BusyScope busy(this);
    co_await guarded(m_cubit.createExpense(input));
    if (m_cubit.kind() == ExpenseCubit::Kind::Created) {
        navigator().pop(true);
        co_return;
    }
    if (!m_cubit.errorShownByClient())
        globals().errorSnackBar(m_cubit.errorMessage());
}
