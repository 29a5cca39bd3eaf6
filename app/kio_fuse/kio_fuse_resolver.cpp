#include "app/kio_fuse/kio_fuse_resolver.h"


#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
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

bool meansNoService(const QDBusError& error)
{
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
    case QDBusError::Disconnected:
        return true;
    default:
        return false;
    }
}

}  // namespace

// A few calls are out at a time, each with its own timeout from when it
// went: a large drop from a slow share takes as long as it takes, while a
// hung service costs one timeout, after which nothing more is asked.
std::vector<quillmark::LocalPathResolver::Answer> KioFuseResolver::makeLocal(const std::vector<std::string>& urls)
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
    std::vector<QDBusPendingCall> calls;
    calls.reserve(urls.size());
    const auto send = [&] {
        const std::string& url = urls[calls.size()];
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kObject, kInterface, QStringLiteral("mountUrl"));
        // The caller escapes every byte that is not printable ASCII.
        call << QString::fromLatin1(url.data(), static_cast<qsizetype>(url.size()));
        calls.push_back(bus.asyncCall(call, timeoutMs_));
    };
    while (calls.size() < urls.size() && calls.size() < callsAtOnce)
        send();

    std::string noService;
    for (std::size_t k = 0; k < urls.size(); ++k) {
        if (k >= calls.size()) {
            answers[k].failure = noService;
            continue;
        }
        QDBusPendingReply<QString> reply = calls[k];
        reply.waitForFinished();
        if (reply.isError()) {
            answers[k].failure = failureOf(reply.error(), urls[k], timeoutMs_);
            if (meansNoService(reply.error()) && noService.empty())
                noService = answers[k].failure;
        } else {
            // D-Bus strings are UTF-8; the name's bytes are those bytes.
            answers[k].path = reply.value().toUtf8().toStdString();
            if (answers[k].path.empty())
                answers[k].failure = "kio-fuse gave no path";
        }
        if (noService.empty() && calls.size() < urls.size())
            send();
    }
    return answers;
}
