#include "tests/app/kio_fuse_stand_in.h"

#include "tests/support/poll_until.h"
#include "tests/support/spawn_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>

KioFuseStandIn::~KioFuseStandIn()
{
    stop();
}

// Null before start() and after stop(), when there is no scratch folder.
QString KioFuseStandIn::runtimeDir() const
{
    return scratch_ ? QDir(scratch_->path()).filePath(QStringLiteral("runtime")) : QString();
}

// A failure leaves running what had started by then; the destructor, or a call of stop(), ends it.
bool KioFuseStandIn::start(QString* error)
{
    scratch_ = std::make_unique<QTemporaryDir>();
    if (!scratch_->isValid() || !QDir(scratch_->path()).mkpath(QStringLiteral("runtime"))) {
        *error = QStringLiteral("no scratch folder for the bus");
        return false;
    }
    QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    if (!session_.start(env, error))
        return false;

    if (!QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable()) {
        *error = QStringLiteral("/usr/bin/python3 is needed (Debian package python3)");
        return false;
    }
    SpawnedProcess::Options options;
    options.environment = environmentOf(session_.environment());
    std::string failure;
    if (!standIn_.start({"/usr/bin/python3", FAKE_KIO_FUSE}, options, &failure)) {
        *error = QString::fromStdString(failure);
        return false;
    }
    std::string first;
    if (!pollUntil([&] { return standIn_.readLine(&first) || !standIn_.running(); }, 15000) || first != "ready") {
        *error = QStringLiteral("the stand-in for kio-fuse did not start (python3-gi is needed)");
        return false;
    }
    return true;
}

void KioFuseStandIn::stop()
{
    standIn_.terminateOrKill(5000);
    session_.stop();
    scratch_.reset();
}
