// The screens' QML as written: every button of a view is one of the kit's
// family (filled, tonal, outlined, text), never a bare Controls Button with
// the style's own look and letter case beside them. Icon and round
// buttons have no kit form and stay as they are.
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ViewSources, noViewUsesABareControlsButton)
{
    // A "Button {" with nothing of a longer type name before it.
    const QRegularExpression bare(u"(^|[^A-Za-z0-9_.])Button\\s*\\{"_s);
    QStringList found;
    int files = 0;
    QDirIterator it(QStringLiteral(QEL_VIEWS_SOURCE_DIR), {u"*.qml"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!lines.at(i).trimmed().startsWith(u"//"_s) && bare.match(lines.at(i)).hasMatch()) {
                found.append(path.mid(qsizetype(sizeof(QEL_VIEWS_SOURCE_DIR))) + u':' + QString::number(i + 1));
            }
        }
    }
    EXPECT_GT(files, 100);
    EXPECT_TRUE(found.isEmpty()) << found.join(u", "_s).toStdString();
}
