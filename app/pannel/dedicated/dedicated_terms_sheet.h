#pragma once

#include <functional>
#include <memory>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "pannel/dedicated/dedicated_list_model.h"
#include "pannel/dedicated/dedicated_models.h"
#include "pannel/payment_seams.h"

namespace pannel::dedicated {

// The terms' Markdown as the sheet shows it: image references (inline and
// reference style) and raw HTML (tags and comments) are taken out, and
// whatever markup is left that could still open an image or HTML (a "<"
// before a tag name, "![") shows as text, so showing the terms never fetches
// anything; the text around and autolinks stay.
[[nodiscard]] QString termsMarkdownForDisplay(const QString &markdown);

// The model of the terms sheet: it loads the terms through the caller's
// loader (once when started, once per retry; only the newest load counts),
// shows progress, the failure with Retry, "No terms available yet" for
// empty terms, or the terms; Agree is enabled only for terms with content
// and closes the sheet with `agreed` set.
class DedicatedTermsSheetModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DedicatedTermsSheetModel)
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool failed READ isFailed NOTIFY changed)
    Q_PROPERTY(bool empty READ isEmpty NOTIFY changed)
    // The failure text, or "No terms available yet" for empty terms.
    Q_PROPERTY(QString message READ message NOTIFY changed)
    // The trimmed Markdown of loaded terms, without images or raw HTML.
    Q_PROPERTY(QString content READ content NOTIFY changed)
    // "Version N" once terms are loaded, else "".
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
    Q_PROPERTY(bool canAgree READ canAgree NOTIFY changed)
    Q_PROPERTY(QString title READ title CONSTANT)

public:
    using Loader = std::function<QCoro::Task<DedicatedTerms>()>;

    explicit DedicatedTermsSheetModel(Loader loader, QObject *parent = nullptr);

    // The first load (the sheet opened).
    void start();
    Q_INVOKABLE void retry();
    // Closes the sheet with `agreed` when agreeing is possible.
    Q_INVOKABLE void agree();

    [[nodiscard]] bool isLoading() const { return _state == State::loading; }
    [[nodiscard]] bool isFailed() const { return _state == State::failed; }
    [[nodiscard]] bool isEmpty() const { return _state == State::loaded && _content.isEmpty(); }
    [[nodiscard]] QString message() const;
    [[nodiscard]] QString content() const { return termsMarkdownForDisplay(_content); }
    [[nodiscard]] QString versionText() const;
    [[nodiscard]] bool canAgree() const { return _state == State::loaded && !_content.isEmpty(); }
    [[nodiscard]] QString title() const;
    [[nodiscard]] bool agreed() const { return _agreed; }

Q_SIGNALS:
    void changed();
    void closeRequested();

private:
    enum class State {
        loading,
        failed,
        loaded
    };
    static QCoro::Task<void> _load(QPointer<DedicatedTermsSheetModel> self, Loader loader, int sequence);

    Loader _loader;
    State _state = State::loading;
    int _sequence = 0;
    QString _failure;
    QString _content;
    std::optional<qint64> _version;
    bool _agreed = false;
};

// Opens the terms sheet with the loader and waits until it closes; true
// when the user agreed there. False without a dialog service.
[[nodiscard]] QCoro::Task<bool> runTermsSheet(std::shared_ptr<DialogService> dialogs,
                                              DedicatedTermsSheetModel::Loader loader);

// The about card of the tab: up to six points, two of them from the catalog,
// and the stored expanded flag ("dedicated_about_expanded"); a tap before
// the stored value arrives wins over it.
// Not final: the QML type registration derives from it.
class DedicatedAboutCardModel : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DedicatedAboutCardModel)
    Q_PROPERTY(bool expanded READ isExpanded NOTIFY expandedChanged)
    // Roles "icon" and "text".
    Q_PROPERTY(QAbstractListModel *points READ points CONSTANT)

public:
    explicit DedicatedAboutCardModel(QObject *parent = nullptr);
    ~DedicatedAboutCardModel() override;

    void setCatalog(const std::optional<DedicatedCatalog> &catalog);
    // Reads the stored flag (the card was created).
    void restore();
    Q_INVOKABLE void toggle();

    [[nodiscard]] bool isExpanded() const { return _expanded; }
    [[nodiscard]] DedicatedListModel *points() const { return _points; }

Q_SIGNALS:
    void expandedChanged();

private:
    static QCoro::Task<void> _restore(QPointer<DedicatedAboutCardModel> self);

    DedicatedListModel *_points;
    bool _expanded = false;
    bool _touched = false;
};

} // namespace pannel::dedicated
