#include "update_dialog_driver.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <nlohmann/json.hpp>

#include "common/run_identity.h"
#include "root_view.h"

using namespace Qt::StringLiterals;

namespace e2e {

namespace {

using Json = nlohmann::ordered_json;

// How often the driver looks for the root and the progress dialog.
constexpr common::Duration lookInterval(50);
// A click waits this many looks for the dialog to be laid out and drawn,
// and is tried again as long as the same dialog stays.
constexpr int clickLooks = 14;
// A picture is taken a few looks before the click, once the dialog's
// opening has ended.
constexpr int shotLooks = clickLooks - 4;

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// A line of the run's build.
Json lineOfThisRun()
{
    Json line;
    line["build"] = common::runIdentity().buildNumber;
    return line;
}

// The visible item of that name under `item`, through the visual tree (the
// dialogs' items live on the window's overlay).
QQuickItem *visibleItem(QQuickItem *item, const QString &name)
{
    if (!item || !item->isVisible()) {
        return nullptr;
    }
    if (item->objectName() == name) {
        return item;
    }
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = visibleItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// A file name's part for a title: letters and digits, the rest as "-".
QString slug(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        out += c.isLetterOrNumber() && c.unicode() < 128 ? c.toLower() : u'-';
    }
    return out.left(40);
}

} // namespace

UpdateDialogDriver::UpdateDialogDriver(const QString &eventsPath, QStringList presses, QString screenshotsDir)
    : _events(eventsPath), _presses(std::move(presses)), _screenshots(std::move(screenshotsDir))
{
    (void)_events.open(QIODevice::Append | QIODevice::Text);
    Json started = lineOfThisRun();
    started["started"] = QCoreApplication::applicationPid();
    _write(QByteArray::fromStdString(started.dump()));
    _watch = common::scheduler().periodic(lookInterval, [this] { _look(); });
}

void UpdateDialogDriver::_look()
{
    if (!_root) {
        _root = app::RootView::installedInstance();
        if (!_root) {
            return;
        }
        connect(_root, &app::RootView::dialogChanged, this, &UpdateDialogDriver::_dialogChanged);
        connect(_root->messages(), &manager::StatusManagerState::currentChanged, this,
                &UpdateDialogDriver::_messageChanged);
        _dialogChanged();
        _messageChanged();
    }
    _takeShotWhenDue();
    _tryPress();
    QQuickItem *layer = _root->dialogLayer();
    QObject *dialog = layer ? layer->findChild<QObject *>(u"updateProgressDialog"_s) : nullptr;
    if (!dialog || dialog == _progress) {
        return;
    }
    _progress = dialog;
    auto *model = dialog->property("model").value<QObject *>();
    const int changed = model ? model->metaObject()->indexOfSignal("changed()") : -1;
    if (changed >= 0) {
        connect(model, model->metaObject()->method(changed), this,
                metaObject()->method(metaObject()->indexOfSlot("_progressChanged()")));
    }
    _progressChanged();
}

void UpdateDialogDriver::_progressChanged()
{
    QObject *model = _progress ? _progress->property("model").value<QObject *>() : nullptr;
    if (!model) {
        return;
    }
    Json line = lineOfThisRun();
    line["progress"] =
        model->property("indeterminate").toBool() ? Json() : Json(model->property("progress").toDouble());
    line["status"] = utf8(model->property("statusText").toString());
    _write(QByteArray::fromStdString(line.dump()));
    if (!_progressShot && model->property("statusText").toString().contains(u" / "_s)) {
        _progressShot = true;
        _scheduleShot(u"progress"_s);
    }
}

void UpdateDialogDriver::_messageChanged()
{
    const QString text = _root->messages()->currentText();
    if (text.isEmpty()) {
        return;
    }
    Json line = lineOfThisRun();
    line["message"] = utf8(text);
    _write(QByteArray::fromStdString(line.dump()));
}

void UpdateDialogDriver::_scheduleShot(const QString &what)
{
    if (_screenshots.isEmpty()) {
        return;
    }
    _shotName = what;
    _shotWait = shotLooks;
}

void UpdateDialogDriver::_takeShotWhenDue()
{
    if (_shotName.isEmpty() || --_shotWait > 0) {
        return;
    }
    QQuickItem *layer = _root->dialogLayer();
    QQuickWindow *window = layer ? layer->window() : nullptr;
    if (window) {
        QDir().mkpath(_screenshots);
        // A build started again (after a rollback) has a process of its own.
        const QString name = QString::number(common::runIdentity().buildNumber) + u'-'
                             + QString::number(QCoreApplication::applicationPid()) + u'-'
                             + QString::number(++_shots).rightJustified(2, u'0') + u'-' + _shotName + u".png"_s;
        (void)window->grabWindow().save(QDir(_screenshots).filePath(name));
    }
    _shotName.clear();
}

void UpdateDialogDriver::_dialogChanged()
{
    if (!_root->dialogOpen()) {
        _shown.reset();
        return;
    }
    const QString text = _root->dialogText();
    const QString shown = _root->dialogTitle() + u'\n' + _root->dialogHeading() + u'\n' + text;
    if (_shown == shown) {
        return;
    }
    _shown = shown;
    Json buttons = Json::array();
    buttons.push_back(utf8(_root->dialogConfirmLabel()));
    if (!_root->dialogCancelLabel().isEmpty()) {
        buttons.push_back(utf8(_root->dialogCancelLabel()));
    }
    Json line = lineOfThisRun();
    line["dialog"] = utf8(_root->dialogTitle());
    line["heading"] = utf8(_root->dialogHeading());
    line["warning"] = utf8(_root->dialogWarningText());
    line["text"] = utf8(text);
    line["buttons"] = buttons;
    const bool update = _root->dialogForUpdate();
    line["update"] = update;
    _write(QByteArray::fromStdString(line.dump()));
    _scheduleShot(slug(_root->dialogTitle()));
    if (!update) {
        // The root's other dialogs (the sign-in reminder of a fresh home) are
        // put off with their second button, so the update flow's come next.
        _pressButton = _root->dialogCancelLabel().isEmpty() ? u"dialogConfirm"_s : u"dialogCancel"_s;
    } else if (_presses.isEmpty()) {
        return;
    } else if (_presses.first() == _root->dialogConfirmLabel()) {
        _pressButton = u"updateConfirm"_s;
    } else if (_presses.first() == _root->dialogCancelLabel()) {
        _pressButton = u"updateSecond"_s;
    } else {
        return;
    }
    if (update) {
        _presses.removeFirst();
    }
    _pressShown = shown;
    _pressWait = clickLooks;
}

void UpdateDialogDriver::_tryPress()
{
    if (_pressButton.isEmpty() || --_pressWait > 0) {
        return;
    }
    if (_shown != _pressShown) {
        _pressButton.clear();
        return;
    }
    QQuickItem *layer = _root->dialogLayer();
    QQuickWindow *window = layer ? layer->window() : nullptr;
    QQuickItem *button = window ? visibleItem(window->contentItem(), _pressButton) : nullptr;
    if (button) {
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }
    // Tried again while the dialog stays (not laid out yet, or still opening).
    _pressWait = clickLooks;
}

void UpdateDialogDriver::_write(const QByteArray &line)
{
    _events.write(line + '\n');
    _events.flush();
}

} // namespace e2e
