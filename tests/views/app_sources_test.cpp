// The app's QML as written: every button with a label, on a screen, a page
// or a dialog, is one of the kit's family (filled, tonal, outlined, text),
// never a bare Controls Button, nor a box of the style's standard buttons,
// with the style's own look and letter case beside them. Only the family's
// base is made of a Controls Button. Icon and round buttons have no kit form
// and stay as they are.
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The 1-based numbers of the lines of `source` that make a bare Controls
// Button ("Button {", also under a namespace import, with nothing of a
// longer type name before it) or ask for the style's standard buttons.
// Commented-out lines do not count.
QList<qsizetype> bareButtonLines(const QString &source)
{
    static const QRegularExpression bare(u"(^|[^A-Za-z0-9_.])([A-Za-z_][A-Za-z0-9_]*\\.)?Button\\s*\\{"_s);
    static const QRegularExpression standard(u"(^|[^A-Za-z0-9_.])standardButtons\\s*:"_s);
    QList<qsizetype> found;
    const QStringList lines = source.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.trimmed().startsWith(u"//"_s)) {
            continue;
        }
        if (bare.match(line).hasMatch() || standard.match(line).hasMatch()) {
            found.append(i + 1);
        }
    }
    return found;
}

} // namespace

TEST(AppSources, aBareButtonIsFoundWhereverItIsWritten)
{
    struct Case
    {
        const char *name;
        QString source;
        QList<qsizetype> lines;
    };
    const QList<Case> cases = {
        {"a bare button", u"Item {\n    Button {\n        text: \"Later\"\n    }\n}"_s, {2}},
        {"no space before the brace", u"    Button{\n"_s, {1}},
        {"as a list element", u"    actions: [Button {\n"_s, {1}},
        {"under a namespace import", u"    QQC.Button {\n"_s, {1}},
        {"a box of standard buttons", u"    footer: DialogButtonBox {\n        standardButtons: Dialog.Ok\n"_s, {2}},
        {"the kit's family", u"    TextButton {\n    FilledButton{\n    Kit.TonalButton {\n    KitButton {\n"_s, {}},
        {"a box of kit buttons", u"    footer: DialogButtonBox {\n        TextButton {\n"_s, {}},
        {"icon buttons", u"    RoundButton {\n    ToolButton {\n"_s, {}},
        {"a commented-out button", u"    // Button {\n"_s, {}},
        {"a property named like one",
         u"    property Item okButton: null\n    readonly property bool hasButton: true\n"_s,
         {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(bareButtonLines(c.source), c.lines) << c.name;
    }
}

TEST(AppSources, noQmlOutsideTheKitsButtonsUsesABareControlsButton)
{
    // The family's base is the one Controls Button the app draws.
    const QString kitBase = u"widgets/KitButton.qml"_s;
    const QString root = QStringLiteral(QEL_APP_SOURCE_DIR) + u'/';
    QStringList found;
    int files = 0;
    QDirIterator it(root, {u"*.qml"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size());
        if (relative == kitBase) {
            continue;
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        for (const qsizetype line : bareButtonLines(QString::fromUtf8(file.readAll()))) {
            found.append(relative + u':' + QString::number(line));
        }
    }
    // The whole tree was read, not an empty or wrong directory.
    EXPECT_GT(files, 200);
    EXPECT_TRUE(found.isEmpty()) << found.join(u", "_s).toStdString();
}
