#pragma once

#include "pageobject.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

/**
 * "About": two entries, "Terms of Service" and "Privacy Policy", each opening
 * its text page over the list; the back arrow closes the text page, or the
 * About page when no text page is open.
 */
class AboutOptionPage : public PageObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(AboutOptionPage)
    Q_PROPERTY(Shown shown READ shown NOTIFY shownChanged)

public:
    enum class Shown {
        Options,            ///< the list of entries
        TermsAndConditions, ///< TermsAndConditionsPage
        PrivacyPolicy,      ///< PrivacyPolicyPage
    };
    Q_ENUM(Shown)

    explicit AboutOptionPage(QObject *parent = nullptr) : PageObject(parent) {}

    [[nodiscard]] Shown shown() const { return m_shown; }

    Q_INVOKABLE void _onTapTerms() { show(Shown::TermsAndConditions); }
    Q_INVOKABLE void _onTapPrivacy() { show(Shown::PrivacyPolicy); }
    /** The back arrow of whichever page is shown. */
    Q_INVOKABLE void back();

Q_SIGNALS:
    void shownChanged();

private:
    void show(Shown shown);

    Shown m_shown = Shown::Options;
};
