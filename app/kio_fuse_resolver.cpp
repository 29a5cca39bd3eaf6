#include "app/kio_fuse_resolver.h"

#include "app/wait_cursor.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QList>
#include <QString>

namespace {

const QString kService = QStringLiteral("org.kde.KIOFuse");
const QString kObject = QStringLiteral("/org/kde/KIOFuse");
const QString kInterface = QStringLiteral("org.kde.KIOFuse.VFS");

std::string failureOf(const QDBusError& error, const std::string& url, int timeoutMs)
{
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
        return "kio-fuse is not on the session bus";
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return "kio-fuse gave no answer in " + std::to_string((timeoutMs + 999) / 1000) + " s";
    case QDBusError::Disconnected:
        return "no session bus";
    default:
        break;
    }
    // kio-fuse names the URL again before its reason.
    const std::string message = error.message().toStdString();
    const auto afterUrl = message.find(url + ": ");
    return afterUrl == std::string::npos ? message : message.substr(afterUrl + url.size() + 2);
}

}  // namespace

// All calls go out at once, so that a hung service costs one timeout for
// the whole drop, not one for each URL.
std::vector<LocalPathResolver::Answer> KioFuseResolver::makeLocal(const std::vector<std::string>& urls)
{
    std::vector<Answer> answers(urls.size());
    if (urls.empty())
        return answers;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        for (auto& answer : answers)
            answer.failure = "no session bus";
        return answers;
    }
    const WaitCursor busy;
    QList<QDBusPendingCall> calls;
    for (const auto& url : urls) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kObject, kInterface, QStringLiteral("mountUrl"));
        // The caller escapes every byte that is not printable ASCII.
        call << QString::fromLatin1(url.data(), static_cast<qsizetype>(url.size()));
        calls.append(bus.asyncCall(call, timeoutMs_));
    }
    for (std::size_t k = 0; k < urls.size(); ++k) {
        QDBusPendingReply<QString> reply = calls[static_cast<qsizetype>(k)];
        reply.waitForFinished();
        if (reply.isError()) {
            answers[k].failure = failureOf(reply.error(), urls[k], timeoutMs_);
        } else {
            // D-Bus strings are UTF-8; the name's bytes are those bytes.
            const QByteArray path = reply.value().toUtf8();
            answers[k].path = path.toStdString();
            if (answers[k].path.empty())
                answers[k].failure = "kio-fuse gave no path";
        }
    }
    return answers;
}
