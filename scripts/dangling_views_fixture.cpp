// The fixture of scripts/check_dangling_views.py --self-test: the lines
// marked "reported" are exactly the ones the check must report.
#include <string>
#include <string_view>

#include <QtCore/QByteArray>
#include <QtCore/QString>

QString makeText();
QByteArray makeBytes();
std::string makeString();
int use(QStringView view);

int views()
{
    QStringView direct = makeText(); // reported
    QStringView constructed(makeText()); // reported
    QStringView trimmed = QStringView(makeText()).trimmed(); // reported
    QByteArrayView bytes = makeBytes(); // reported
    std::string_view standard = makeString(); // reported
    const QString kept = makeText();
    QStringView fromKept = QStringView(kept).trimmed();
    QStringView literal = QStringView(u"literal").mid(1);
    QLatin1StringView latin = QLatin1StringView("latin");
    return use(direct) + use(constructed) + use(trimmed) + int(bytes.size()) + int(standard.size()) + use(fromKept)
           + use(literal) + int(latin.size()) + use(makeText());
}
