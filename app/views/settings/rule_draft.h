#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

#include "qel_export.h"

namespace app {

// The rule being added or edited in the rule dialog: its type (as the
// engine word), content, target and the two flags the address kinds take.
// Loaded from a rule line, or empty for a new rule (DOMAIN, no content,
// DIRECT); `submit` checks it and gives the line to store.
class QEL_EXPORT RuleDraft : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(RuleDraft)

    // The id of the rule being edited; empty to add.
    Q_PROPERTY(QString ruleId READ ruleId WRITE setRuleId NOTIFY ruleIdChanged)
    // The line of the rule being edited (read when `ruleId` is set).
    Q_PROPERTY(QString line READ line WRITE setLine NOTIFY ruleIdChanged)
    Q_PROPERTY(QString ruleAction READ ruleAction WRITE setRuleAction NOTIFY ruleActionChanged)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(QString target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(bool src READ src WRITE setSrc NOTIFY flagsChanged)
    Q_PROPERTY(bool noResolve READ noResolve WRITE setNoResolve NOTIFY flagsChanged)
    // The type takes the two flags (their cards are shown).
    Q_PROPERTY(bool hasParams READ hasParams NOTIFY ruleActionChanged)
    Q_PROPERTY(QStringList ruleActions READ ruleActions CONSTANT)
    Q_PROPERTY(QStringList targetEntries READ targetEntries CONSTANT)
    // The message of the last submit; empty when it passed.
    Q_PROPERTY(QString contentError READ contentError NOTIFY errorsChanged)
    Q_PROPERTY(QString targetError READ targetError NOTIFY errorsChanged)

public:
    explicit RuleDraft(QObject *parent = nullptr);
    ~RuleDraft() override;

    [[nodiscard]] QString ruleId() const { return _ruleId; }
    void setRuleId(const QString &id);
    [[nodiscard]] QString line() const { return _line; }
    void setLine(const QString &line);
    [[nodiscard]] QString ruleAction() const { return _ruleAction; }
    void setRuleAction(const QString &action);
    [[nodiscard]] QString content() const { return _content; }
    void setContent(const QString &content);
    [[nodiscard]] QString target() const { return _target; }
    void setTarget(const QString &target);
    [[nodiscard]] bool src() const { return _src; }
    void setSrc(bool src);
    [[nodiscard]] bool noResolve() const { return _noResolve; }
    void setNoResolve(bool noResolve);
    [[nodiscard]] bool hasParams() const;
    [[nodiscard]] static QStringList ruleActions();
    [[nodiscard]] static QStringList targetEntries();
    [[nodiscard]] QString contentError() const { return _contentError; }
    [[nodiscard]] QString targetError() const { return _targetError; }

    // Checks the rule; when it passes, the rule to store ({id, value}: the
    // edited id or a fresh one, and the formatted line), else an empty map
    // and the messages set.
    Q_INVOKABLE QVariantMap submit();

Q_SIGNALS:
    void ruleIdChanged();
    void ruleActionChanged();
    void contentChanged();
    void targetChanged();
    void flagsChanged();
    void errorsChanged();

private:
    void _initState();

    QString _ruleId;
    QString _line;
    QString _ruleAction;
    QString _content;
    QString _target;
    bool _src = false;
    bool _noResolve = false;
    QString _contentError;
    QString _targetError;
};

} // namespace app
