#pragma once

#include <QList>
#include <QObject>

/** An entry of the process-wide kitchen-order-ticket holder; it carries no fields. */
struct KotModel
{};

/** The process-wide KOT holder: a list that starts empty and that nothing changes. */
class KotCubit final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KotCubit)

public:
    explicit KotCubit(QObject *parent = nullptr) : QObject(parent) {}
    [[nodiscard]] const QList<KotModel> &state() const { return m_state; }

private:
    QList<KotModel> m_state;
};
