#pragma once

#include "models/expense.h"
#include "pageobject.h"
#include "state/expensecubit.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

/**
 * "Create Expense": the form of a new entry, or of an existing one when the
 * route names its id. "Save" sends it (a new entry dated now, an edited one
 * keeping the date it had) and closes the screen with true; a refused save
 * keeps the form as typed. While an entry to edit loads, or after its load
 * failed (its message and a retry show), "Save" does nothing: the form never
 * turns into a new entry.
 */
class CreateExpensePage : public PageObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(CreateExpensePage)
    /** The route argument: the id text of the entry to edit, or nothing for a new one. */
    Q_PROPERTY(QVariant expenseId READ expenseId WRITE setExpenseId NOTIFY expenseIdChanged)
    Q_PROPERTY(QString header READ header WRITE setHeader NOTIFY fieldsChanged)
    Q_PROPERTY(QString amount READ amount WRITE setAmount NOTIFY fieldsChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY fieldsChanged)
    Q_PROPERTY(QString modeOfPayment READ modeOfPayment WRITE setModeOfPayment NOTIFY fieldsChanged)
    Q_PROPERTY(QStringList paymentModes READ paymentModes CONSTANT)
    Q_PROPERTY(int amountMaxLength READ amountMaxLength CONSTANT)
    /** The message under the amount ("" for none). */
    Q_PROPERTY(QString amountError READ amountError NOTIFY amountErrorChanged)
    /** The entry to edit is being loaded. */
    Q_PROPERTY(bool loading READ loading NOTIFY loadChanged)
    /** Why the entry to edit could not be loaded ("" when it could). */
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadChanged)

public:
    static constexpr int maxAmountLength = 10;

    explicit CreateExpensePage(QObject *parent = nullptr);
    ~CreateExpensePage() override;

    [[nodiscard]] QVariant expenseId() const { return m_expenseId; }
    void setExpenseId(const QVariant &id);
    [[nodiscard]] bool editing() const { return m_input.id.has_value(); }

    [[nodiscard]] QString header() const { return m_header; }
    void setHeader(const QString &text);
    [[nodiscard]] QString amount() const { return m_amount; }
    /** Keeps at most maxAmountLength characters. */
    void setAmount(const QString &text);
    [[nodiscard]] QString description() const { return m_description; }
    void setDescription(const QString &text);
    [[nodiscard]] QString modeOfPayment() const
    {
        return m_input.modeOfPayment.value_or(QString());
    }
    /** Choosing a mode stores it at once. */
    void setModeOfPayment(const QString &mode);
    [[nodiscard]] static QStringList paymentModes();
    [[nodiscard]] static int amountMaxLength() { return maxAmountLength; }
    [[nodiscard]] QString amountError() const { return m_amountError; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString loadError() const { return m_loadError; }
    /** What the form holds now (what "Save" would send, before it sets the date). */
    [[nodiscard]] const ExpenseFormInput &input() const { return m_input; }

    /** "Save"; ignored while a save runs or while the entry to edit is not loaded. */
    Q_INVOKABLE void _onTapSave();
    /** "Retry" after a failed load of the entry to edit. */
    Q_INVOKABLE void retryLoad();

    QCoro::Task<> save();
    QCoro::Task<> load();

Q_SIGNALS:
    void expenseIdChanged();
    void fieldsChanged();
    void amountErrorChanged();
    void loadChanged();

protected:
    void opened() override;

private:
    void setLoad(bool loading, const QString &error);
    void show(const ExpenseFormInput &input);

    ExpenseCubit m_cubit;
    QVariant m_expenseId;
    ExpenseFormInput m_input;
    QString m_header;
    QString m_amount;
    QString m_description;
    QString m_amountError;
    bool m_loading = false;
    QString m_loadError;
};
