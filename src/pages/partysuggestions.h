#pragma once

#include "models/party.h"
#include "models/partyargs.h"

#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class PagedListModelBase;
class QObject;
template <typename Record> class PagedListModel;

/**
 * Party names suggested while a name is typed: the search starts
 * `Delays::typeAhead` after the last key, for the kind of party the owner
 * asks for at that moment. Whole numbers and an empty text ask nothing; a
 * failed search shows none.
 */
class PartySuggestions
{
public:
    using KindOf = std::function<PartyKind()>;

    /** `owner` outlives the suggestions and is alive while a search starts. */
    PartySuggestions(QObject *owner, KindOf kindOf);
    ~PartySuggestions();
    PartySuggestions(const PartySuggestions &) = delete;
    PartySuggestions &operator=(const PartySuggestions &) = delete;

    /** The suggestions, one "name" role each. */
    [[nodiscard]] PagedListModelBase *model() const;
    /** The text changed: search for it once typing pauses. */
    void typed(const QString &text);
    /** The party of `row`, the pending search dropped; nothing for a row not shown. */
    [[nodiscard]] std::optional<Party> pick(int row);
    /** Empties the list (it closes). */
    void close();

private:
    std::unique_ptr<PagedListModel<Party>> m_model;
    QTimer m_timer;
    QString m_pending;
};
