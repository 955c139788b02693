// libFuzzer target: the addresses the support chat takes from outside. The
// body is read three ways: as a "text/uri-list" drop (its addresses, then
// the files the drop adds), line by line as an attachment's storage
// address, and as JSON, an upload slot or an access address reply. A drop
// adds local files only; a storage address is accepted only as a web
// address with a host, https, or http while the panel is reached over http,
// so no address from the panel can make a transfer touch a local file.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <QtCore/QUrl>

#include "pannel/http_service.h"
#include "pannel/support/support_models.h"
#include "pannel/support/support_view_rules.h"
#include "pannel/support/ticket_attachment_service.h"

namespace {

using pannel::Json;

void check(bool promise)
{
    if (!promise) {
        __builtin_trap();
    }
}

// Whether `address` passes the storage check under a panel at `origin`,
// and if so, that it is a web address of the allowed kind.
void checkStorageAddress(const QString &address, const QString &origin)
{
    pannel::PanelOrigin panel(
        pannel::PanelSettings{.primaryOrigin = origin, .fallbackOrigin = origin, .endpointListUrl = origin});
    const common::ScopedInstance<pannel::PanelOrigin> installed(panel);
    const QUrl url(address);
    try {
        pannel::support::requireStorageAddress(url);
    } catch (const common::Error &) {
        return;
    }
    const QString scheme = url.scheme().toLower();
    check(scheme == QStringLiteral("https") || (scheme == QStringLiteral("http") && origin.startsWith(u"http:")));
    check(url.isValid() && !url.host().isEmpty() && !url.isLocalFile());
}

void checkAddress(const QString &address)
{
    checkStorageAddress(address, QStringLiteral("https://panel.example"));
    checkStorageAddress(address, QStringLiteral("http://127.0.0.1:8080"));
}

void readDrop(const QString &text)
{
    const QList<QUrl> urls = pannel::support::urlsOfUriList(text);
    for (const QUrl &url : urls) {
        check(url.isValid() && !url.scheme().isEmpty());
    }
    for (const pannel::support::PickedFile &file : pannel::support::collectDroppedFiles(urls)) {
        check(!file.path.isEmpty() && file.size >= 0);
        check(std::any_of(urls.begin(), urls.end(),
                          [&file](const QUrl &url) { return url.isLocalFile() && url.toLocalFile() == file.path; }));
    }
}

void readReply(const Json &value)
{
    try {
        checkAddress(pannel::support::UploadSlot::fromJson(pannel::field(value, "data")).uploadUrl);
    } catch (const common::Error &) {
    }
    try {
        checkAddress(pannel::support::strictAttachmentText(pannel::field(pannel::field(value, "data"), "access_url")));
    } catch (const common::Error &) {
    }
}

} // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto *begin = reinterpret_cast<const char *>(data);
    const QString text = QString::fromUtf8(begin, static_cast<qsizetype>(size));
    readDrop(text);
    for (const QString &line : text.split(u'\n')) {
        checkAddress(line.trimmed());
    }
    const Json value = Json::parse(begin, begin + size, nullptr, false);
    if (!value.is_discarded()) {
        readReply(value);
    }
    return 0;
}
