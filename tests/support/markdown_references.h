#pragma once

#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariant>
#include <QtGui/QTextDocument>
#include <QtGui/QTextFormat>

namespace testing_support {

// A document that records every resource it is asked for and loads none.
class ResourceRecordingDocument final : public QTextDocument
{
public:
    QStringList requested;

protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        requested.append(QString::number(type) + QStringLiteral(" ") + name.toString());
        return {};
    }
};

// What Markdown would reference outside itself where Qt shows it (a Text of
// MarkdownText reads it this way): each resource asked for while reading it
// (a style sheet of raw HTML, a background), each image, each background
// image. Empty when showing it can fetch nothing.
inline QStringList markdownReferences(const QString &markdown)
{
    ResourceRecordingDocument document;
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    QStringList found = document.requested;
    for (const QTextFormat &format : document.allFormats()) {
        if (format.isImageFormat()) {
            found.append(QStringLiteral("image ") + format.toImageFormat().name());
        }
        if (format.hasProperty(QTextFormat::BackgroundImageUrl)) {
            found.append(QStringLiteral("background ") + format.stringProperty(QTextFormat::BackgroundImageUrl));
        }
    }
    return found;
}

} // namespace testing_support
