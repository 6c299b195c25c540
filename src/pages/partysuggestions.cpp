/*
 * Turns keystrokes into party suggestions. typed() stores the text and restarts a single-shot
 * timer, whose timeout hands the stored text to the paged model; the model then calls back into
 * fetch() for its rows. pick() and close() both stop that timer, so a search still waiting does
 * not start after them.
 */
#include "partysuggestions.h"

#include "core/delays.h"
#include "services/partyservice.h"
#include "state/pagedlistmodel.h"

namespace {

using SuggestionModel = PagedListModel<Party>;

// The text is taken by value so that it lives in the coroutine's frame across the await. The
// model's callback only calls this and returns the task, so its captured kindOf is not needed
// after the search suspends.
QCoro::Task<SuggestionModel::Page> fetch(QString text, PartyKind kind)
{
    PartyService service;
    QList<Party> parties = co_await service.suggestions(std::move(text), kind);
    co_return SuggestionModel::Page::of(std::move(parties), true);
}

} // namespace

PartySuggestions::PartySuggestions(QObject *owner, KindOf kindOf)
    : m_model(std::make_unique<SuggestionModel>(
          [kindOf = std::move(kindOf)](
              SuggestionModel::PageRequest request) -> QCoro::Task<SuggestionModel::Page> {
              // Read now: the owner is alive while the search starts.
              return fetch(request.query, kindOf());
          },
          std::vector<SuggestionModel::Role>{{"name",
                                              [](const Party &p) {
                                                  return QVariant(p.name.value_or(QString()));
                                              }}},
          PartyService::searchLimit, owner))
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, m_model.get(),
                     [this] { m_model->search(m_pending); });
}

PartySuggestions::~PartySuggestions() = default;

PagedListModelBase *PartySuggestions::model() const
{
    return m_model.get();
}

void PartySuggestions::typed(const QString &text)
{
    // start() restarts a running timer, so typing "a", "ab", "abc" without a pause leads to one
    // search, for "abc".
    m_pending = text;
    m_timer.start(Delays::typeAhead);
}

std::optional<Party> PartySuggestions::pick(int row)
{
    if (row < 0 || row >= m_model->count())
        return std::nullopt;
    m_timer.stop();
    return m_model->at(row);
}

void PartySuggestions::close()
{
    m_timer.stop();
    m_model->search(QString());
}
