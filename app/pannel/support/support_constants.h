#pragma once

#include <chrono>

#include <QtCore/QString>

// Endpoint paths, limits and fixed texts of the support
// center.

namespace pannel::support::paths {

inline const QString ticketFetch = QStringLiteral("/api/v1/user/ticket/fetch");
inline const QString ticketDetail = QStringLiteral("/api/v1/user/ticket/fetch?id=");
inline const QString ticketSave = QStringLiteral("/api/v1/user/ticket/save");
inline const QString ticketReply = QStringLiteral("/api/v1/user/ticket/reply");
inline const QString ticketClose = QStringLiteral("/api/v1/user/ticket/close");
inline const QString uploadUrl = QStringLiteral("/api/v1/user/ticket/attachment/upload-url");
inline const QString uploadComplete = QStringLiteral("/api/v1/user/ticket/attachment/complete");
inline const QString accessUrl = QStringLiteral("/api/v1/user/ticket/attachment/access-url");

} // namespace pannel::support::paths

namespace pannel::support::files {

// The folder of the support cache that holds pasted pictures.
inline const QString pasteDir = QStringLiteral("paste");

} // namespace pannel::support::files

namespace pannel::support::limits {

// An upload or download that moves no byte for this long is given up.
inline constexpr std::chrono::milliseconds transferStall{30000};
// No upload or download of one attachment runs longer than this.
inline constexpr std::chrono::milliseconds transferTotal{std::chrono::minutes(15)};
// Poll delays by consecutive failures: 0, 1, 2, 3 or more.
inline constexpr std::chrono::milliseconds pollDelays[] = {std::chrono::seconds(5), std::chrono::seconds(10),
                                                           std::chrono::seconds(30), std::chrono::seconds(60)};
// Every this many foreground ticks the whole list is fetched.
inline constexpr int fullRefreshEvery = 6;
inline constexpr std::chrono::milliseconds unreadCheckInterval{60000};
// A video's duration beyond this (a thousand hours) is not shown.
inline constexpr qint64 maxDurationSeconds = 3'600'000;
// Messages further apart than this get a time label between them.
inline constexpr qint64 timeLabelGapSeconds = 300;
// A message in the panel counts as an earlier delivery of a pending one
// only when written at most this long before it was queued and this long
// after.
inline constexpr qint64 duplicateEarlierSeconds = 5;
inline constexpr qint64 duplicateWindowSeconds = 600;
inline constexpr int subjectGraphemes = 30;
inline constexpr int maxDraftAttachments = 5;
// The longest message text the panel accepts, in characters (UTF-16 code
// units, as the composer counts them); the composer shows its count from
// `messageCounterFrom` on.
inline constexpr int maxMessageLength = 5000;
inline constexpr int messageCounterFrom = 4500;
inline constexpr qint64 maxAttachmentBytes = 52'428'800;
// The downloaded attachments and pasted pictures kept on disk at most; the
// oldest downloads go first.
inline constexpr qint64 supportCacheBytes = 500LL * 1024 * 1024;
// A pasted picture left from an earlier run is removed at start once it is
// this old.
inline constexpr std::chrono::hours pastedLeftoverAge{24};
// How long an access address is reused.
inline constexpr qint64 accessUrlLifetimeSeconds = 540;
// A file name is cut to this many bytes of UTF-8.
inline constexpr int maxFileNameBytes = 255;

} // namespace pannel::support::limits

namespace pannel::support::texts {

inline const QString unexpectedTicketList = QStringLiteral("Unexpected ticket list response");
inline const QString unexpectedTicketDetail = QStringLiteral("Unexpected ticket detail response");
inline const QString noTicketId = QStringLiteral("Panel did not return ticket id");
inline const QString unexpectedAttachment = QStringLiteral("Unexpected attachment response");
inline const QString unexpectedInteger = QStringLiteral("Unexpected integer field in attachment response");
inline const QString unexpectedString = QStringLiteral("Unexpected string field in attachment response");
inline const QString notLoggedIn = QStringLiteral("Not logged in");
inline const QString unableToOpen = QStringLiteral("Unable to open file");
inline const QString defaultMediaType = QStringLiteral("file");
inline const QString defaultMimeType = QStringLiteral("application/octet-stream");
inline const QString fallbackFileName = QStringLiteral("attachment");

} // namespace pannel::support::texts
