/*
 * Builds a scratch home, starts a private bus with an environment that points into it, and runs
 * one program in that same environment. startBus() comes first, since it sets the home and the
 * environment that startProgram() takes from the bus. The program and the bus are logged apart,
 * and log() joins the two.
 */
#include "tests/desktop/harness/file_manager_session.h"

#include "tests/support/process_end.h"

#include <QDir>
#include <QFile>

FileManagerSession::~FileManagerSession()
{
    stop();
}

bool FileManagerSession::startBus(const QString& home, const QProcessEnvironment& base, QString* error)
{
    home_ = home;
    const QDir dir(home);
    for (const char* sub : {".config", ".local/share", ".cache", "runtime"})
        if (!dir.mkpath(QLatin1String(sub))) {
            *error = QStringLiteral("cannot make %1 in %2").arg(QLatin1String(sub), home);
            return false;
        }
    // The XDG base directory rules want the runtime folder open to its owner alone, mode 0700,
    // whatever the umask gave it.
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    auto env = base;
    // These replace the values of the same names in `base`, so the caller's real home does not
    // show through.
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral(".cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    return bus_.start(env, error);
}

bool FileManagerSession::startProgram(const QString& program, const QStringList& args, QString* error)
{
    const QDir dir(home_);
    program_.setProcessEnvironment(environment());
    program_.setWorkingDirectory(home_);
    // The default mode truncates, so a second program started in this home drops the first one's
    // log.
    program_.setStandardOutputFile(dir.filePath(QStringLiteral("program.log")));
    program_.setStandardErrorFile(dir.filePath(QStringLiteral("program.log")), QIODevice::Append);
    program_.start(program, args);
    if (!program_.waitForStarted()) {
        *error = QStringLiteral("cannot start %1: %2").arg(program, program_.errorString());
        return false;
    }
    return true;
}

// The program first, so that it does not see its bus go away and complain;
// then the bus, which ends what it started, given time to end cleanly: a
// FUSE daemon unmounts as it goes, and leaves a dead mount when killed.
void FileManagerSession::stop()
{
    stopProgram();
    bus_.stop();
}

void FileManagerSession::stopProgram()
{
    terminateOrKill(program_, 3000);
}

QByteArray FileManagerSession::log() const
{
    QByteArray text;
    QFile file(QDir(home_).filePath(QStringLiteral("program.log")));
    // Before any program has run there is no such file, and the text holds the bus's part alone.
    if (file.open(QIODevice::ReadOnly))
        text += "== program.log\n" + file.readAll();
    return text + "== bus.log\n" + bus_.log();
}
